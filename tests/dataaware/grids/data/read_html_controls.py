# Reads the body rows of a grid's HTML export with Python's HTML parser and with gnumeric's
# ssconvert, and prints them one line per row:
#   P<n>: cells as the parser sees them, "|"-separated; a list is "select NAME: VALUE=TEXT[*], ..."
#         (* marks the selected option), a check box "checkbox on" or "checkbox off"
#   S<n>: the cells of ssconvert's CSV, "|"-separated, line breaks shown as "/"
import csv, html.parser, io, os, re, subprocess, sys, tempfile

path = sys.argv[1]


class Rows(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.row, self.cell, self.option, self.in_body = [], None, None, None, False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "tbody":
            self.in_body = True
        elif tag == "tr" and self.in_body:
            self.row = []
        elif tag == "td" and self.row is not None:
            self.cell = {"text": "", "select": None, "options": [], "checkbox": None}
        elif tag == "select" and self.cell is not None:
            self.cell["select"] = a.get("name")
        elif tag == "option" and self.cell is not None:
            self.option = [a.get("value"), "", "selected" in a]
            self.cell["options"].append(self.option)
        elif tag == "input" and self.cell is not None and a.get("type", "").lower() == "checkbox":
            self.cell["checkbox"] = "checked" in a

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            c = self.cell
            if c["select"] is not None:
                text = "select %s: %s" % (c["select"], ", ".join(
                    "%s=%s%s" % (v, t.strip(), "*" if s else "") for v, t, s in c["options"]))
            elif c["checkbox"] is not None:
                text = "checkbox " + ("on" if c["checkbox"] else "off")
            else:
                text = c["text"].strip().replace("\xa0", "")
            self.row.append(text)
            self.cell, self.option = None, None
        elif tag == "select":
            self.option = None
        elif tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.option is not None:
            self.option[1] += data
        elif self.cell is not None:
            self.cell["text"] += data


p = Rows()
p.feed(open(path, encoding="utf-8-sig").read())
for i, r in enumerate(p.rows, 1):
    print("P%d: %s" % (i, "|".join(r)))

with tempfile.TemporaryDirectory(dir=os.path.dirname(path)) as tmp:
    out = os.path.join(tmp, "t.csv")
    subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_csv", path, out], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # ssconvert ends its lines with a line feed and leaves a carriage return inside a cell
    # unquoted: it separates the lines of a cell like a quoted line feed does
    text = open(out, encoding="utf-8", newline="").read().replace("\r\n", "\n").replace("\r", "/")
    rows = list(csv.reader(io.StringIO(text)))
# the title line and its empty second line come first
body = [r for r in rows[1:] if any(c.strip() for c in r)]
for i, r in enumerate(body, 1):
    print("S%d: %s" % (i, "|".join(c.replace("\r\n", "/").replace("\n", "/") for c in r)))
