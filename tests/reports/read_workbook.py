"""Reads a workbook back with openpyxl and prints what the tests compare, as JSON.

    read_workbook.py PATH [full|stream] [FIRST_ROWS]

full (default): every cell's value, type, number format and horizontal
alignment for the first rows, the columns (first, last, width, number format,
horizontal alignment) and the merged ranges. stream:
read-only mode for long sheets: the number of rows, the first rows (values,
types and number formats) and the values of the last row. FIRST_ROWS: how many
first rows (default 6).
"""
import json
import sys

import openpyxl

FIRST_ROWS = 6


def cell(c, full):
    out = {"v": c.value, "t": c.data_type, "f": c.number_format}
    if full:
        out["h"] = c.alignment.horizontal
    return out


def main():
    path = sys.argv[1]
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
