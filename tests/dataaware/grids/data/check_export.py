# Reads a grid export back and compares its cells with the dataset's (given as JSON rows of
# name, quantity, price, day, cost, ok, note). Prints OK, or what differs.
#   sylk|xml|html FILE EXPECTED TMPDIR: through gnumeric's ssconvert to CSV, plus the structure
#   text:CODEC FILE EXPECTED TMPDIR: the delimited text, decoded by Python's codecs
import codecs, csv, datetime, html.parser, io, json, os, subprocess, sys
import xml.etree.ElementTree as ET

mode, path, expected_path, tmp = sys.argv[1:5]
expected = json.load(open(expected_path, encoding="utf-8"))
kinds = ["text", "number", "number", "date", "number", "bool", "text"]
problems = []


def same(kind, cell, want, fmt):
    if want is None or (kind == "text" and want == ""):
        return cell.strip() == ""
    if kind == "number":
        try:
            c = cell.replace("$", "").replace(",", "").strip()
            if c.startswith("(") and c.endswith(")"):
                c = "-" + c[1:-1]
            return abs(float(c) - want) < 1e-9
        except ValueError:
            return False
    if kind == "date":
        y, m, d = (int(p) for p in want.split("-"))
        try:
            return datetime.datetime.strptime(cell.strip(), fmt).date() == datetime.date(y, m, d)
        except ValueError:
            return False
    if kind == "bool":
        return cell.strip().lower() == ("true" if want else "false")
    return cell == want


def compare(rows, fmt, text_of, drop_empty=False):
    header, data = rows[0], [r for r in rows[1:] if not drop_empty or any(c.strip() for c in r)]
    numbered = header[0] == "#"
    if numbered:
        header, data = header[1:], [r[1:] for r in data]
    if header != ["NAME", "QTY", "PRICE", "DAY", "COST", "OK", "NOTE"]:
        problems.append("header %r" % header)
    if len(data) != len(expected):
        problems.append("%d rows, %d records" % (len(data), len(expected)))
    for n, (row, want) in enumerate(zip(data, expected), 1):
        row = row + [""] * (7 - len(row))
        for k, (cell, w) in enumerate(zip(row, want)):
            if kinds[k] == "text" and w is not None:
                w = text_of(w)
            if not same(kinds[k], cell, w, fmt):
                problems.append("record %d column %d: %r, wanted %r" % (n, k + 1, cell, w))


def via_ssconvert():
    out = os.path.join(tmp, os.path.basename(path) + ".csv")
    subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_csv", path, out],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out, encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


if mode == "sylk":
    # SYLK is one line per cell (line breaks become spaces, texts stop at 255 characters) in
    # the Windows code page, which gnumeric reads as Latin-1: its 0x80..0x9F are mapped back.
    def sylk_text(w):
        return w.replace("\r\n", " ")[:255]
    rows = via_ssconvert()
    rows = [[c.encode("latin-1", "ignore").decode("cp1252", "replace") if any(0x80 <= ord(x) <= 0x9F for x in c) else c
             for c in r] for r in rows]
    compare(rows, "%Y/%m/%d", sylk_text)
elif mode == "xml":
    root = ET.parse(path).getroot()
    ns = {"ss": "urn:schemas-microsoft-com:office:spreadsheet"}
    table = root.find("ss:Worksheet/ss:Table", ns)
    xml_rows = table.findall("ss:Row", ns)
    if len(xml_rows) != len(expected) + 1:
        problems.append("%d XML rows" % len(xml_rows))
    if table.get("{urn:schemas-microsoft-com:office:spreadsheet}ExpandedRowCount") != str(len(expected) + 2):
        problems.append("expanded row count")
    compare(via_ssconvert(), "%Y/%m/%d", lambda w: w.replace("\r\n", "\n"))
elif mode == "html":
    class Counter(html.parser.HTMLParser):
        def __init__(self):
            super().__init__()
            self.stack, self.bad, self.rows = [], 0, 0
        def handle_starttag(self, tag, attrs):
            if tag not in ("br", "input"):
                self.stack.append(tag)
            if tag == "tr":
                self.rows += 1
        def handle_endtag(self, tag):
            if tag in ("br", "input"):
                return
            if not self.stack or self.stack[-1] != tag:
                self.bad += 1
            else:
                self.stack.pop()
    p = Counter()
    p.feed(open(path, encoding="utf-8-sig").read())
    if p.bad or p.stack:
        problems.append("elements do not nest (%d, %r)" % (p.bad, p.stack))
    # the title row, the title line, the empty second title line, and one row per record
    if p.rows != len(expected) + 3:
        problems.append("%d table rows" % p.rows)
    # "<TR></TR>" holds the title cells' second line: an empty row
    compare(via_ssconvert(), "%Y/%m/%d", lambda w: w.replace("\r\n", ""), drop_empty=True)
elif mode.startswith("text:"):
    codec = mode[5:]
    raw = open(path, "rb").read()
    boms = {"utf-16-le-bom": (codecs.BOM_UTF16_LE, "utf-16-le"), "utf-16-be-bom": (codecs.BOM_UTF16_BE, "utf-16-be")}
    if codec in boms:
        bom, name = boms[codec]
        if not raw.startswith(bom):
            problems.append("no byte-order mark")
        text = raw[len(bom):].decode(name)
    else:
        if codec == "utf-8-sig" and not raw.startswith(codecs.BOM_UTF8):
            problems.append("no byte-order mark")
        text = raw.decode(codec)
    if not text.endswith("\r\n\r\n"):
        problems.append("no final extra line")
    rows = list(csv.reader(io.StringIO(text[:-2], newline="")))
    carried = (lambda w: w.encode("ascii", "replace").decode("ascii")) if codec == "ascii" else (lambda w: w)
    compare(rows, "%Y-%m-%d", carried)
print("\n".join(problems) if problems else "OK")
