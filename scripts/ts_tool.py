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
                                   git merge driver, entry by entry (context, source and
                                   comment) against the common BASE: what one side changed,
                                   added or removed is kept; where both sides changed an entry
                                   differently OURS holds both versions between conflict
                                   markers and the exit status is 1
"""
import copy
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


def entries(path):
    """The file's contexts in order, each with its messages in order, keyed by
    (context, source, comment); an empty or missing file has none."""
    try:
        with open(path, encoding="utf-8") as f:
            if not f.read().strip():
                return None, []
        root = load(path).getroot()
    except FileNotFoundError:
        return None, []
    contexts = []
    for ctx in root.iter("context"):
        name = ctx.findtext("name") or ""
        contexts.append((name, [((name, m.findtext("source"), m.findtext("comment")), m) for m in ctx.iter("message")]))
    return root, contexts


def canon(el):
    """What an entry says, whitespace between elements aside."""
    return (el.tag, tuple(sorted(el.attrib.items())), (el.text or "").strip() if len(el) else (el.text or ""),
            tuple(canon(c) for c in el))


def ordered(first, second):
    """The keys of `first` in its order, and those only `second` has after the
    key they follow there (at the front when none of those is in `first`)."""
    out = list(first)
    have = set(out)
    after = None
    for key in second:
        if key in have:
            after = key
            continue
        at = out.index(after) + 1 if after is not None else 0
        out.insert(at, key)
        have.add(key)
        after = key
    return out


def merge(base, ours, theirs):
    try:
        _, base_ctx = entries(base)
        root, our_ctx = entries(ours)
        their_root, their_ctx = entries(theirs)
    except ET.ParseError as e:
        print(f"ts_tool.py merge: a side is no translation source ({e}); nothing merged", file=sys.stderr)
        return 1
    if root is None:
        root = their_root
    if root is None:
        return 0
    b = {k: m for _, msgs in base_ctx for k, m in msgs}
    o = {k: m for _, msgs in our_ctx for k, m in msgs}
    t = {k: m for _, msgs in their_ctx for k, m in msgs}

    def same(x, y):
        return (x is None and y is None) or (x is not None and y is not None and canon(x) == canon(y))

    # What each entry becomes: a message, None (removed) or a conflict.
    result = {}
    conflicts = []
    for key in set(o) | set(t):
        mine, other, was = o.get(key), t.get(key), b.get(key)
        if same(mine, other) or same(other, was):
            result[key] = mine
        elif same(mine, was):
            result[key] = other
        else:
            result[key] = ("conflict", len(conflicts))
            conflicts.append((key, mine, other))

    contexts = ordered([n for n, _ in our_ctx], [n for n, _ in their_ctx])
    our_keys = {n: [k for k, _ in msgs] for n, msgs in our_ctx}
    their_keys = {n: [k for k, _ in msgs] for n, msgs in their_ctx}
    out = ET.Element("TS", root.attrib)
    out.text = "\n"
    for name in contexts:
        keys = [k for k in ordered(our_keys.get(name, []), their_keys.get(name, [])) if result.get(k) is not None]
        if not keys:
            continue
        ctx = ET.SubElement(out, "context")
        ctx.text = "\n    "
        ctx.tail = "\n"
        ET.SubElement(ctx, "name").text = name
        for key in keys:
            value = result[key]
            if isinstance(value, tuple):
                msg = ET.Element("daq-ts-conflict", {"n": str(value[1])})
            else:
                msg = copy.deepcopy(value)
            ctx.append(msg)
        children = list(ctx)
        for i, child in enumerate(children):
            last = i + 1 == len(children)
            # Conflict markers start their lines.
            next_conflict = not last and children[i + 1].tag == "daq-ts-conflict"
            child.tail = "\n" if last or next_conflict else "\n    "
    body = ET.tostring(out, encoding="unicode")

    def shown(msg):
        if msg is None:
            return "    (removed)\n"
        msg = copy.deepcopy(msg)
        msg.tail = ""
        return "    " + ET.tostring(msg, encoding="unicode") + "\n"

    for n, (_, mine, other) in enumerate(conflicts):
        block = "<<<<<<< ours\n" + shown(mine) + "=======\n" + shown(other) + ">>>>>>> theirs"
        body = body.replace(f'<daq-ts-conflict n="{n}" />', block, 1)
    with open(ours, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        f.write(body)
        f.write("\n")
    for key, _, _ in conflicts:
        print(f"ts_tool.py merge: both sides changed the entry {key[1]!r} of {key[0]}", file=sys.stderr)
    return 1 if conflicts else 0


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
