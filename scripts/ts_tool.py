#!/usr/bin/python3
"""Small helper for the translation sources (.ts files).

  ts_tool.py fill-zh FILE          mark every Chinese entry finished (the source is the text)
  ts_tool.py apply FILE TABLE...   set English texts from tab-separated tables:
                                   "source<TAB>english" (any context) or
                                   "context<TAB>source<TAB>english"; "\\n" stands for a line end;
                                   a text the code disambiguates with a comment takes
                                   "context<TAB>source<TAB>comment<TAB>english"
  ts_tool.py missing FILE          list entries without a finished translation (exit 1 if any)
  ts_tool.py english FILE          list English texts that hold Chinese characters, full-width
                                   or CJK punctuation, or other punctuation outside ASCII
                                   (curly quotes, the ellipsis character); exit 1 if any
  ts_tool.py merge BASE OURS THEIRS
                                   git merge driver: OURS becomes the union of both sides'
                                   entries (a finished text wins over an unfinished one,
                                   OURS wins where both are finished); scripts/translations
                                   then drops what the code no longer has
"""
import sys
import unicodedata
import xml.etree.ElementTree as ET


def load(path):
    tree = ET.parse(path)
    return tree


def save(tree, path):
    body = ET.tostring(tree.getroot(), encoding="unicode")
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        f.write(body)
        f.write("\n")


def messages(tree):
    for ctx in tree.getroot().iter("context"):
        name = ctx.findtext("name") or ""
        for msg in ctx.iter("message"):
            yield name, msg


def unescape(s):
    return s.replace("\\n", "\n").replace("\\t", "\t")


def fill_zh(path):
    tree = load(path)
    for _, msg in messages(tree):
        tr = msg.find("translation")
        if tr is None:
            tr = ET.SubElement(msg, "translation")
        if msg.get("numerus") == "yes":
            continue
        tr.text = msg.findtext("source")
        tr.attrib.pop("type", None)
    save(tree, path)


def apply(path, tables):
    any_ctx = {}
    by_ctx = {}
    by_comment = {}
    for table in tables:
        with open(table, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if not line.strip() or line.startswith("#"):
                    continue
                parts = line.split("\t")
                if len(parts) == 2:
                    any_ctx[unescape(parts[0])] = unescape(parts[1])
                elif len(parts) == 3:
                    by_ctx[(parts[0], unescape(parts[1]))] = unescape(parts[2])
                elif len(parts) == 4:
                    by_comment[(parts[0], unescape(parts[1]), parts[2])] = unescape(parts[3])
                else:
                    sys.exit(f"{table}:{n}: expected 2, 3 or 4 tab-separated fields")
    tree = load(path)
    for ctx, msg in messages(tree):
        src = msg.findtext("source")
        comment = msg.findtext("comment")
        if comment is not None:
            text = by_comment.get((ctx, src, comment))
        else:
            text = by_ctx.get((ctx, src), any_ctx.get(src))
        if text is None:
            continue
        tr = msg.find("translation")
        if tr is None:
            tr = ET.SubElement(msg, "translation")
        tr.text = text
        tr.attrib.pop("type", None)
    save(tree, path)


def missing(path):
    tree = load(path)
    bad = []
    for ctx, msg in messages(tree):
        tr = msg.find("translation")
        if msg.get("type") == "obsolete" or (tr is not None and tr.get("type") in ("obsolete", "vanished")):
            continue
        if tr is None or tr.get("type") == "unfinished" or not (tr.text or "").strip():
            bad.append((ctx, msg.findtext("source")))
    for ctx, src in bad:
        print(f"{ctx}\t{src!r}")
    return 1 if bad else 0


def foreign_characters(text):
    """The characters of an English text that do not belong there."""
    out = []
    for ch in text:
        code = ord(ch)
        cjk = (0x2E80 <= code <= 0x9FFF or 0xF900 <= code <= 0xFAFF or 0xFE10 <= code <= 0xFE1F
               or 0xFE30 <= code <= 0xFE4F or 0xFF00 <= code <= 0xFFEF or 0x20000 <= code <= 0x3FFFF)
        punctuation = code > 0x7F and unicodedata.category(ch).startswith("P")
        if cjk or punctuation:
            out.append(ch)
    return out


def english(path):
    tree = load(path)
    bad = []
    for ctx, msg in messages(tree):
        tr = msg.find("translation")
        if tr is None or tr.get("type") in ("obsolete", "vanished"):
            continue
        texts = [f.text or "" for f in tr.iter("numerusform")] or [tr.text or ""]
        for text in texts:
            chars = foreign_characters(text)
            if chars:
                bad.append((ctx, msg.findtext("source"), text, "".join(dict.fromkeys(chars))))
    for ctx, src, text, chars in bad:
        print(f"{ctx}\t{src!r}\t{text!r}\t{chars}")
    return 1 if bad else 0


def merge(base, ours, theirs):
    mine = load(ours)
    other = load(theirs)
    root = mine.getroot()
    contexts = {}
    for ctx in root.iter("context"):
        contexts[ctx.findtext("name") or ""] = ctx

    def finished(msg):
        tr = msg.find("translation")
        return tr is not None and tr.get("type") is None and (tr.text or "").strip() != ""

    for octx in other.getroot().iter("context"):
        name = octx.findtext("name") or ""
        ctx = contexts.get(name)
        if ctx is None:
            root.append(octx)
            contexts[name] = octx
            continue
        existing = {}
        for msg in ctx.iter("message"):
            existing[(msg.findtext("source"), msg.findtext("comment"))] = msg
        for omsg in list(octx.iter("message")):
            key = (omsg.findtext("source"), omsg.findtext("comment"))
            msg = existing.get(key)
            if msg is None:
                ctx.append(omsg)
                existing[key] = omsg
            elif not finished(msg) and finished(omsg):
                ctx.remove(msg)
                ctx.append(omsg)
                existing[key] = omsg
    save(mine, ours)
    return 0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "merge":
        if len(sys.argv) != 5:
            sys.exit(__doc__)
        sys.exit(merge(sys.argv[2], sys.argv[3], sys.argv[4]))
    if cmd == "fill-zh":
        fill_zh(path)
    elif cmd == "apply":
        apply(path, sys.argv[3:])
    elif cmd == "missing":
        sys.exit(missing(path))
    elif cmd == "english":
        sys.exit(english(path))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
