#!/usr/bin/python3
"""Small helper for the translation sources (.ts files).

  ts_tool.py fill-zh FILE          mark every Chinese entry finished (the source is the text)
  ts_tool.py apply FILE [TABLE...] set English texts from tab-separated tables:
                                   "source<TAB>english" (any context) or
                                   "context<TAB>source<TAB>english"; "\\n" stands for a line end;
                                   a text the code disambiguates with a comment takes
                                   "context<TAB>source<TAB>comment<TAB>english";
                                   without a table the file is only written again in
                                   the form this tool writes (lupdate writes quotes
                                   and apostrophes as entities, this tool as they are)
  ts_tool.py missing FILE          list entries without a finished translation (exit 1 if any)
  ts_tool.py english FILE          list English texts that hold Chinese characters, full-width
                                   or CJK punctuation, or other punctuation outside ASCII
                                   (curly quotes, the ellipsis character); exit 1 if any
  ts_tool.py merge BASE OURS THEIRS
                                   git merge driver, entry by entry (context, source and
                                   comment) against the common BASE: what one side changed,
                                   added or removed is kept; where both sides changed an entry
                                   differently OURS holds both versions between conflict
                                   markers and the exit status is 1. The rest of the file
                                   (what precedes <TS> and its attributes, a context's tag,
                                   name and comment, anything else) is merged the same way
                                   piece by piece. What is kept is copied as it stands in
                                   its side, character references and all. A side that is
                                   no translation source makes the whole file a conflict:
                                   OURS, BASE and THEIRS as they are between markers.
"""
import copy
import re
import sys
import unicodedata
import xml.etree.ElementTree as ET
import xml.parsers.expat


def load(path):
    tree = ET.parse(path)
    return tree


def save(tree, path):
    # A carriage return written as it is would be read back as a line end.
    body = ET.tostring(tree.getroot(), encoding="unicode").replace("\r", "&#13;")
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        f.write(body)
        f.write("\n")


def markup(el):
    el = copy.copy(el)
    el.tail = None
    return ET.tostring(el, encoding="unicode")


def content(el):
    """The text of an element as Qt reads it: a <byte value="..."/> inside is the
    character it stands for (lupdate writes control characters so); any other
    element inside stands as it is written. None for no element."""
    if el is None:
        return None
    out = [el.text or ""]
    for child in el:
        if child.tag == "byte":
            value = child.get("value", "")
            try:
                out.append(chr(int(value[1:], 16) if value.startswith("x") else int(value)))
            except ValueError:
                out.append(markup(child))
        elif isinstance(child.tag, str):
            out.append(markup(child))
        out.append(child.tail or "")
    return "".join(out)


def messages(tree):
    for ctx in tree.getroot().iter("context"):
        name = content(ctx.find("name")) or ""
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
        src = msg.find("source")
        tr.text = src.text if src is not None else None
        tr[:] = [copy.deepcopy(c) for c in src] if src is not None else []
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
        src = content(msg.find("source"))
        comment = content(msg.find("comment"))
        if comment is not None:
            text = by_comment.get((ctx, src, comment))
        else:
            text = by_ctx.get((ctx, src), any_ctx.get(src))
        if text is None:
            continue
        tr = msg.find("translation")
        if tr is None:
            tr = ET.SubElement(msg, "translation")
        for byte in tr.findall("byte"):
            tr.remove(byte)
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
        if tr is None or tr.get("type") == "unfinished" or not content(tr).strip():
            bad.append((ctx, content(msg.find("source"))))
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
        texts = [content(f) for f in tr.iter("numerusform")] or [content(tr)]
        for text in texts:
            chars = foreign_characters(text)
            if chars:
                bad.append((ctx, content(msg.find("source")), text, "".join(dict.fromkeys(chars))))
    for ctx, src, text, chars in bad:
        print(f"{ctx}\t{src!r}\t{text!r}\t{chars}")
    return 1 if bad else 0


# The merge works on the files' own text: every piece it keeps is copied as it
# stands in its side, so what a side wrote as a character reference stays one.


class NoTranslations(Exception):
    """A side of a merge that is no translation source."""


def start_tag_end(data, at):
    """Where the start tag at `at` ends, and whether it is an empty-element tag."""
    quote = None
    i = at + 1
    while True:
        c = data[i]
        if quote is not None:
            if c == quote:
                quote = None
        elif c in b"\"'":
            quote = c
        elif c == ord(">"):
            return i + 1, data[i - 1] == ord("/")
        i += 1


def parse(data):
    """The element tree of a file's bytes (comments and processing instructions
    inside the root element included) and where each of its nodes lies in them:
    node -> (start, end of the start tag, start of the end tag, end)."""
    parser = xml.parsers.expat.ParserCreate()
    stack, spans, texts, done = [], {}, [], []

    def flush():
        if texts and stack:
            parent = stack[-1]
            if len(parent):
                parent[-1].tail = (parent[-1].tail or "") + "".join(texts)
            else:
                parent.text = (parent.text or "") + "".join(texts)
        texts.clear()

    def start(tag, attrs):
        flush()
        at = parser.CurrentByteIndex
        el = ET.Element(tag, attrs)
        if stack:
            stack[-1].append(el)
        stack.append(el)
        head_end, empty = start_tag_end(data, at)
        spans[el] = (at, head_end, head_end, head_end) if empty else (at, head_end, None, None)

    def end(tag):
        flush()
        el = stack.pop()
        at, head_end, tail_at, _ = spans[el]
        if tail_at is None:
            tail_at = parser.CurrentByteIndex
            spans[el] = (at, head_end, tail_at, data.index(b">", tail_at) + 1)
        if not stack:
            done.append(el)

    def other(node, closing):
        flush()
        if not stack:
            return  # before or after the root element: it goes with what precedes or follows it
        at = parser.CurrentByteIndex
        stack[-1].append(node)
        stop = data.index(closing, at) + len(closing)
        spans[node] = (at, stop, stop, stop)

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = texts.append
    parser.CommentHandler = lambda text: other(ET.Comment(text), b"-->")
    parser.ProcessingInstructionHandler = lambda target, text: other(ET.PI(target, text), b"?>")
    parser.Parse(data, True)
    return done[0], spans


def canon(el):
    """What an element says. Whitespace between elements is layout; where the
    element holds text (a <byte/> among its children included) every character counts."""
    kids = list(el)
    loose = [el.text or ""] + [c.tail or "" for c in kids]
    if kids and all(c.tag != "byte" for c in kids) and not "".join(loose).strip():
        loose = []
    return (el.tag, tuple(sorted(el.attrib.items())), tuple(loose), tuple(canon(c) for c in kids))


def collapsed(text):
    return " ".join(text.split())


class Unit:
    """One piece of a side: the text before it (a line end and indentation, or a
    comment), its own text, and what it says."""

    def __init__(self, lead, text, says):
        self.lead, self.text, self.says = lead, text, says


class Pieces:
    """An element split into pieces: its start tag (with what precedes it), its
    children in order by key, and what closes it. Contexts are pieces of the file."""

    def __init__(self, head, order, items, end):
        self.head, self.order, self.items, self.end = head, order, items, end


def split(data, spans, el, start_from, top):
    """`el` as Pieces; its start tag's piece begins at `start_from`. The file's
    start tag carries what precedes it, its end what follows it."""
    def text(a, b):
        return data[a:b].decode("utf-8")

    at, head_end, tail_at, stop = spans[el]
    lead = text(start_from, at)
    head = Unit(lead, text(at, head_end), (collapsed(lead), el.tag, tuple(sorted(el.attrib.items()))))
    order, items, seen = [], {}, {}
    pos = head_end
    for child in el:
        if not isinstance(child.tag, str):
            continue  # a comment goes with the piece it precedes
        if top and child.tag == "context":
            key = ("context", content(child.find("name")) or "")
        elif not top and child.tag == "message":
            key = ("message", content(child.find("source")), content(child.find("comment")))
        else:
            key = ("el", child.tag)
        n = seen[key] = seen.get(key, -1) + 1
        key += (n,)
        c_at, _, _, c_stop = spans[child]
        if top and child.tag == "context":
            items[key] = split(data, spans, child, pos, False)
        else:
            c_lead = text(pos, c_at)
            items[key] = Unit(c_lead, text(c_at, c_stop), (collapsed(c_lead), canon(child)))
        order.append(key)
        pos = c_stop
    tail = text(tail_at, len(data) if top else stop)
    end_lead = text(pos, tail_at)
    return Pieces(head, order, items, Unit(end_lead, tail, collapsed(end_lead + tail)))


def read_side(data):
    """A side's file as Pieces; None when it is empty."""
    if not data.strip():
        return None
    try:
        data.decode("utf-8")
        root, spans = parse(data)
    except (UnicodeDecodeError, xml.parsers.expat.ExpatError) as e:
        raise NoTranslations(str(e))
    if root.tag != "TS":
        raise NoTranslations(f"its root element is <{root.tag}>, not <TS>")
    return split(data, spans, root, 0, True)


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


class Conflict:
    def __init__(self, what, mine, other):
        self.what, self.mine, self.other = what, mine, other

    def block(self):
        ref = self.mine or self.other
        indent = re.search(r"[ \t]*\Z", ref.lead).group()

        def shown(unit):
            if unit is None:
                return indent + "(removed)\n"
            return indent + (unit.lead + unit.text).strip() + "\n"

        return "<<<<<<< ours\n" + shown(self.mine) + "=======\n" + shown(self.other) + ">>>>>>> theirs"


def merge_unit(was, mine, other, what):
    """What a piece becomes: a Unit, None (removed) or a Conflict."""
    def same(x, y):
        return (x is None and y is None) or (x is not None and y is not None and x.says == y.says)

    if same(mine, other) or same(other, was):
        return mine
    if same(mine, was):
        return other
    return Conflict(what, mine, other)


def merge_element(was, mine, other, context=None):
    """The merged element as its pieces in order (each a Unit or a Conflict), or None
    when nothing of it is left."""
    sides = [p for p in (mine, other, was) if p is not None]
    where = f"context {context}" if context is not None else "the file"
    tag = "the <context> tag of " + where if context is not None else "the <TS> tag or what precedes it"

    def piece(get, what):
        return merge_unit(*(get(p) if p is not None else None for p in (was, mine, other)), what)

    head = piece(lambda p: p.head, tag)
    end = piece(lambda p: p.end, f"the end of {where}")
    keys = ordered(mine.order if mine else [], other.order if other else [])
    items = {}
    for key in keys:
        if key[0] == "context":
            items[key] = merge_element(*(p.items.get(key) if p is not None else None for p in (was, mine, other)),
                                    context=key[1])
        elif key[0] == "message":
            items[key] = piece(lambda p: p.items.get(key), f"the entry {key[1]!r} of {context}")
        else:
            items[key] = piece(lambda p: p.items.get(key), f"the <{key[1]}> of {where}")
    if head is None and end is None and all(v is None for v in items.values()):
        return None
    # What holds the element together stays while anything of it does.
    if head is None:
        head = next(p.head for p in sides)
    if end is None:
        end = next(p.end for p in sides)
    name = ("el", "name", 0)
    if name in items and items[name] is None:
        items[name] = next(p.items[name] for p in sides if name in p.items)
    out = [head]
    for key in keys:
        value = items[key]
        if isinstance(value, list):
            out += value
        elif value is not None:
            out.append(value)
    out.append(end)
    return out


def whole_conflict(base, ours, theirs):
    """Both sides as they are, and the base, between conflict markers."""
    def side(data):
        return data if not data or data.endswith(b"\n") else data + b"\n"

    text = b"<<<<<<< ours\n" + side(ours)
    if base.strip():
        text += b"||||||| base\n" + side(base)
    return text + b"=======\n" + side(theirs) + b">>>>>>> theirs\n"


def merge(base, ours, theirs):
    datas = []
    for path in (base, ours, theirs):
        try:
            with open(path, "rb") as f:
                datas.append(f.read())
        except FileNotFoundError:
            datas.append(b"")
    b_data, o_data, t_data = datas
    if o_data == t_data or t_data == b_data:
        return 0
    if o_data == b_data:
        with open(ours, "wb") as f:
            f.write(t_data)
        return 0
    sides_read = []
    failure = None
    for name, data in (("BASE", b_data), ("OURS", o_data), ("THEIRS", t_data)):
        try:
            sides_read.append(read_side(data))
        except NoTranslations as e:
            failure = f"{name} is no translation source ({e})"
            break
    if failure is None and (sides_read[1] is None or sides_read[2] is None):
        failure = f"{'OURS' if sides_read[1] is None else 'THEIRS'} is empty"
    if failure is not None:
        with open(ours, "wb") as f:
            f.write(whole_conflict(b_data, o_data, t_data))
        print(f"ts_tool.py merge: {failure}; both sides left whole between conflict markers", file=sys.stderr)
        return 1
    pieces = merge_element(*sides_read) or []
    text = ""
    conflicts = []
    after_block = False
    for value in pieces:
        if isinstance(value, Conflict):
            conflicts.append(value)
            # Conflict markers start their lines.
            if text and not text.endswith("\n"):
                text += "\n"
            text += value.block()
            after_block = True
        else:
            chunk = value.lead + value.text
            if after_block and not chunk.startswith(("\n", "\r\n")):
                text += "\n"
            text += chunk
            after_block = False
    if not text.endswith("\n"):
        text += "\n"
    with open(ours, "wb") as f:
        f.write(text.encode("utf-8"))
    for c in conflicts:
        print(f"ts_tool.py merge: both sides changed {c.what}", file=sys.stderr)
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
