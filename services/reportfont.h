#pragma once

#include <QFont>
#include <QString>

// The typeface of the PDF documents: the reports and the audit-log export. The
// forms name "宋体"; the documents draw it with Noto Sans CJK SC, embedded in
// the document, and keep the document's text layer complete, so that what a
// page shows can be searched and copied.
//
// Two things of the installed font would spoil the text layer of a PDF written
// by Qt, which maps each drawn glyph back to the lowest character the font
// maps to it:
// - the font draws many ideographs with the glyph of a radical character of a
//   lower code (页 with ⻚, 大 with ⼤), so the text would copy out as radicals;
// - the font's substitutions turn digits and letters after Latin text into
//   glyphs no character maps to, so "M450" would copy out as "M".
// So the reports draw with a copy of the font whose character map leaves out
// the lower characters of shared glyphs (an ideograph, not its radical, owns
// the glyph; the copy lacks the radicals themselves, which font merging draws
// from the installed font), and without shaping.
namespace ReportFont {

// The family the reports draw with: the copy, registered with the font
// database on first use (once per process, from any thread once the GUI
// application exists); the installed "Noto Sans CJK SC" itself when no copy
// could be made (logged).
QString family();

// "宋体" of the reports at `pointSize`, normal weight, upright, unshaped.
QFont font(int pointSize);

} // namespace ReportFont
