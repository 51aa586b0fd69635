"""Reads a workbook back with openpyxl and prints what the tests compare, as JSON.

    read_workbook.py PATH [full|stream|layout|parts] [FIRST_ROWS]

full (default): every cell's value, type, number format and horizontal
alignment for the first rows, the columns (first, last, width, number format,
horizontal alignment) and the merged ranges. stream: read-only mode for long
sheets: the number of rows, the first rows (values, types and number formats)
and the values of the last row. FIRST_ROWS: how many first rows (default 6).
layout: for reports: the active sheet
and, per sheet, every written cell by its name ("B4") with value, type, font
size, fill colour and border, the merged ranges, the column widths and row
heights, the pictures: where their anchors put them and the size in pixels
that the anchors give with the sheet's row heights and column widths, and how
the sheet prints.
parts: the names of the package's XML parts that are not well-formed XML, each
with the parser's complaint.
"""
import json
import posixpath
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl
from openpyxl.utils import get_column_letter

FIRST_ROWS = 6


def cell(c, full):
    out = {"v": c.value, "t": c.data_type, "f": c.number_format}
    if full:
        out["h"] = c.alignment.horizontal
    return out


XDR = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
OFFICE_REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
EMU_PER_PIXEL = 9525


def rels(archive, part):
    """The relationships of a package part: id -> target path."""
    folder, name = posixpath.split(part)
    path = posixpath.join(folder, "_rels", name + ".rels")
    if path not in archive.namelist():
        return {}
    out = {}
    for r in ET.fromstring(archive.read(path)).iter(REL + "Relationship"):
        out[r.get("Id")] = posixpath.normpath(posixpath.join(folder, r.get("Target")))
    return out


def anchors(archive):
    """Per sheet name: the two-cell anchors of its pictures."""
    book = ET.fromstring(archive.read("xl/workbook.xml"))
    book_rels = rels(archive, "xl/workbook.xml")
    out = {}
    for sheet in book.iter(MAIN + "sheet"):
        part = book_rels[sheet.get(OFFICE_REL + "id")]
        found = []
        for target in rels(archive, part).values():
            if "/drawings/" not in target:
                continue
            for a in ET.fromstring(archive.read(target)).iter(XDR + "twoCellAnchor"):
                def marker(m):
                    return {k: int(m.find(XDR + k).text) for k in ("col", "colOff", "row", "rowOff")}
                found.append({"from": marker(a.find(XDR + "from")), "to": marker(a.find(XDR + "to"))})
        out[sheet.get("name")] = found
    return out


def column_width(ws, col):
    """The width of column col (from 1); None when not set."""
    for d in ws.column_dimensions.values():
        if d.customWidth and d.min and d.min <= col <= d.max:
            return d.width
    return None


def column_pixels(ws, col):
    width = column_width(ws, col + 1)
    return int(width * 7 + 0.5) if width else 64


def row_pixels(ws, row):
    d = ws.row_dimensions.get(row + 1)
    height = d.height if d is not None and d.height is not None else 15
    return height * 4 / 3


def picture(ws, anchor):
    """Where a picture is and its size in pixels as a spreadsheet shows it."""
    f, t = anchor["from"], anchor["to"]
    width = sum(column_pixels(ws, c) for c in range(f["col"], t["col"]))
    height = sum(row_pixels(ws, r) for r in range(f["row"], t["row"]))
    width += (t["colOff"] - f["colOff"]) / EMU_PER_PIXEL
    height += (t["rowOff"] - f["rowOff"]) / EMU_PER_PIXEL
    return {"cell": get_column_letter(f["col"] + 1) + str(f["row"] + 1),
            "offset": [f["colOff"] / EMU_PER_PIXEL, f["rowOff"] / EMU_PER_PIXEL],
            "width": round(width, 2), "height": round(height, 2)}


def printing(ws):
    """How the sheet prints: fitted to pages (how many across and down) or
    at a scale, and the rows and columns each printed page repeats."""
    props = ws.sheet_properties.pageSetUpPr
    setup = ws.page_setup

    def pages(n):  # an absent count is the file format's default, 1
        return 1 if n is None else int(n)
    return {"fit": bool(props is not None and props.fitToPage),
            "fitWidth": pages(setup.fitToWidth), "fitHeight": pages(setup.fitToHeight),
            "scale": setup.scale, "rows": ws.print_title_rows, "cols": ws.print_title_cols}


def layout(path):
    book = openpyxl.load_workbook(path)
    with zipfile.ZipFile(path) as archive:
        found = anchors(archive)
    sheets = []
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type == "solid" else None
                cells[c.coordinate] = {"v": c.value, "t": c.data_type, "size": c.font.sz, "font": c.font.name,
                                       "fill": fill, "border": c.border.left.style, "h": c.alignment.horizontal}
        sheets.append({
            "title": ws.title,
            "cells": cells,
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "widths": {get_column_letter(c): column_width(ws, c) for c in range(1, ws.max_column + 1)
                       if column_width(ws, c) is not None},
            "heights": {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
            "pictures": [picture(ws, a) for a in found.get(ws.title, [])],
            "print": printing(ws),
        })
    return {"active": book.index(book.active), "sheets": sheets}


def malformed_parts(path):
    out = []
    with zipfile.ZipFile(path) as archive:
        for name in archive.namelist():
            if not (name.endswith(".xml") or name.endswith(".rels")):
                continue
            try:
                ET.fromstring(archive.read(name))
            except ET.ParseError as e:
                out.append(name + ": " + str(e))
    return out


def main():
    path = sys.argv[1]
    if len(sys.argv) >= 3 and sys.argv[2] == "parts":
        print(json.dumps(malformed_parts(path)))
        return
    if len(sys.argv) >= 3 and sys.argv[2] == "layout":
        print(json.dumps(layout(path), ensure_ascii=False, default=str))
        return
    full = len(sys.argv) < 3 or sys.argv[2] == "full"
    first_rows = int(sys.argv[3]) if len(sys.argv) > 3 else FIRST_ROWS
    book = openpyxl.load_workbook(path, read_only=not full)
    sheets = []
    for ws in book.worksheets:
        shown = min(first_rows, ws.max_row or 0)
        first = [[cell(c, full) for c in row] for row in ws.iter_rows(max_row=shown)] if shown else []
        count, last = 0, None
        for row in ws.iter_rows(values_only=True):
            count += 1
            last = row
        sheet = {"title": ws.title, "count": count, "first": first,
                 "last": [{"v": v} for v in last] if last is not None else None}
        if full:
            sheet["widths"] = [[d.min, d.max, d.width, d.number_format, d.alignment.horizontal]
                               for d in ws.column_dimensions.values() if d.min]
            sheet["merged"] = sorted(str(r) for r in ws.merged_cells.ranges)
        sheets.append(sheet)
    print(json.dumps({"sheets": sheets}, ensure_ascii=False, default=str))


if __name__ == "__main__":
    main()
