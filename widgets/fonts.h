#pragma once

// Maps the font families the forms name ("宋体", "Microsoft Yahei", ...) to the
// installed CJK fonts, so Chinese texts render with real glyphs on Linux.
void installFontSubstitutions();
