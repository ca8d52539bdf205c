#!/usr/bin/env python3
"""The HTML page and the JSON of reports, checked the way people meet them.

For the golden report (rendered with --from) and for a fresh host-only run: the JSON validates
against the published schema and carries exactly the XML report's content; a real browser
(headless chromium) renders the page, its DOM shows every test's name, value text (its unit
spaced) and verdict ("reported" for a report-only test) in the report's order, the chart names
its bands by level, the page says why the result came out as it did, and its screenshot is not
blank.

The JSON of a live run carries its context; it also validates with a field added at the top, in a
group and in a test, as the README promises added fields are; and with --install CMAKE BUILD_DIR it
validates against the schema as installed from that build.

  check_page.py COMMAND SOURCE_DIR [--picture PATH]   (PATH: keep the golden page's screenshot)
  check_page.py COMMAND SOURCE_DIR --install CMAKE BUILD_DIR
"""
import csv
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib
from html.parser import HTMLParser

import jsonschema


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def command_environment():
    """The environment of the profiling command: this one plus QRV_PAGE_COMMAND_ENVIRONMENT
    (NAME=VALUE entries separated by |), which sanitized builds set."""
    environment = dict(os.environ)
    for entry in filter(None, environment.pop("QRV_PAGE_COMMAND_ENVIRONMENT", "").split("|")):
        name, _, value = entry.partition("=")
        environment[name] = value
    return environment


def run(arguments, **kwargs):
    result = subprocess.run(arguments, capture_output=True, text=True, timeout=240, **kwargs)
    if result.returncode != 0:
        fail(f"{arguments[0]} exited with {result.returncode}: {result.stderr[-2000:]}")
    return result.stdout


def number(text):
    value = float(text)
    return None if math.isnan(value) or math.isinf(value) else value


def unit_pattern(base):
    """A formatted quantity in the unit whose step-0 text is base (16.00GiB, 2.50GPixels/sec)."""
    if base.startswith("Bytes"):
        return r"-?[0-9]+\.[0-9]{2}(Bytes|[KMGT]iB)" + re.escape(base[len("Bytes"):])
    return r"-?[0-9]+\.[0-9]{2}[KMGT]?" + re.escape(base)


def check_json(report_xml, report_json, schema):
    document = json.load(open(report_json, encoding="utf-8"))
    jsonschema.validate(document, schema)
    root = ET.parse(report_xml).getroot()
    if document["Date"] != root.get("Date"):
        fail("Date differs")
    if document["SystemInformation"] != (root.findtext("SystemInformation") or ""):
        fail("SystemInformation differs")

    def same(json_object, element, texts, numbers):
        for name in texts:
            if json_object.get(name) != element.get(name):
                fail(f"{name}: JSON {json_object.get(name)!r}, XML {element.get(name)!r}")
        for name in numbers:
            xml_value = element.get(name)
            if (xml_value is None) != (name not in json_object):
                fail(f"{name} present in one of JSON and XML only")
            if xml_value is not None and json_object[name] != number(xml_value):
                fail(f"{name}: JSON {json_object[name]!r}, XML {xml_value!r}")

    profiles = root.findall("Profile")
    if len(profiles) != len(document["Profiles"]):
        fail("profile count differs")
    for jp, xp in zip(document["Profiles"], profiles):
        same(jp, xp, ["Name", "Result"], [])
        groups = xp.findall("TestGroup")
        if len(groups) != len(jp["Groups"]):
            fail("group count differs")
        for jg, xg in zip(jp["Groups"], groups):
            same(jg, xg, ["Result", "Type", "Id", "Description"], ["Score", "TotalScore", "Duration"])
            tests = xg.findall("Tests/Test")
            if len(tests) != len(jg["Tests"]):
                fail("test count differs")
            for jt, xt in zip(jg["Tests"], tests):
                same(jt, xt, ["Result", "Name", "Description", "TextRawResult"], ["Score", "RawResult", "Duration"])
                failed_check = "output does not match what they must produce" in (xt.get("Description") or "")
                if failed_check != (jt["status"] == "output check failed"):
                    fail(f"{jt['Name']}: status {jt['status']!r} for the description {xt.get('Description')!r}")
                if ("Unit" in jt) != (xt.get("TextRawResult") is not None):
                    fail(f"{jt['Name']}: a unit without a unit text, or the reverse")
                if "Unit" in jt and not re.fullmatch(unit_pattern(jt["Unit"]["Text"]), xt.get("TextRawResult")):
                    fail(f"{jt['Name']}: unit {jt['Unit']} does not fit {xt.get('TextRawResult')}")
                samples = xt.findall("Samples/Sample")
                if len(samples) != len(jt["Samples"]):
                    fail("sample count differs")
                for js, xs in zip(jt["Samples"], samples):
                    same(js, xs, ["Name", "Parameter", "TextValue"], ["Duration", "Value"])
    return document


class TestRows(HTMLParser):
    """(name, value, verdict) of every <tr class="test">, in order; a name cell's text ends at
    its first child element (description, samples)."""

    def __init__(self):
        super().__init__()
        self.rows, self.row, self.cell, self.depth, self.in_name_text = [], None, None, 0, False

    def handle_starttag(self, tag, attrs):
        classes = (dict(attrs).get("class") or "").split()
        if tag == "tr" and "test" in classes:
            self.row, self.depth = [], 0
        elif self.row is not None and tag == "tr":
            self.depth += 1
        elif self.row is not None and self.depth == 0 and tag == "td":
            self.cell = ""
            self.in_name_text = len(self.row) == 0
        elif self.row is not None and self.cell is not None and tag in ("br", "details", "small"):
            self.in_name_text = False if len(self.row) == 0 else self.in_name_text

    def handle_endtag(self, tag):
        if self.row is None:
            return
        if tag == "tr":
            if self.depth:
                self.depth -= 1
            else:
                self.rows.append(tuple(self.row[:3]))
                self.row = None
        elif tag == "td" and self.depth == 0 and self.cell is not None:
            self.row.append(self.cell.strip())
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None and self.depth == 0 and (len(self.row) > 0 or self.in_name_text):
            self.cell += data


def png_is_not_blank(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("the screenshot is not a PNG")
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                fail(f"unexpected PNG layout (depth {depth}, colour {colour})")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride = zlib.decompress(idat), width * channels
    previous, colours, counts = bytearray(stride), set(), {}
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        if y % 4 == 0:
            for x in range(0, width, 4):
                pixel = bytes(row[x * channels:x * channels + 3])
                colours.add(pixel)
                counts[pixel] = counts.get(pixel, 0) + 1
        previous = row
    background = max(counts.values())
    drawn = 1 - background / sum(counts.values())
    if len(colours) < 16 or drawn < 0.05:
        fail(f"the screenshot looks blank: {len(colours)} colours, {drawn:.1%} off the background")
    return len(colours), drawn


def spaced(text):
    """The report's quantity text as the page shows it: a blank between the number and its unit."""
    match = re.fullmatch(r"(.*[0-9])([A-Za-z/]+)", text)
    return match.group(1) + " " + match.group(2) if match else text


def check_page(browser, html_path, report_xml, document, work, picture=None, levels=()):
    flags = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--user-data-dir=" + os.path.join(work, "browser-profile"), "--window-size=1000,1400"]
    url = "file://" + os.path.abspath(html_path)
    dom = run(flags + ["--dump-dom", url])
    parser = TestRows()
    parser.feed(dom)
    expected = []
    statuses = [t["status"] for p in document["Profiles"] for g in p["Groups"] for t in g["Tests"]]
    for test, status in zip(ET.parse(report_xml).getroot().iter("Test"), statuses):
        value = spaced(test.get("TextRawResult")) if test.get("TextRawResult") else test.get("RawResult")
        if status == "output check failed":
            value = "output check failed"
        expected.append((test.get("Name"), value, "reported" if status == "reported" else test.get("Result")))
    if not expected or parser.rows != expected:
        fail(f"{html_path}: the rendered rows {parser.rows} are not the report's tests {expected}")
    labels = set(re.findall(r'<text class="band-label"[^>]*>([^<]*)</text>', dom))
    if not set(levels) <= labels:
        fail(f"{html_path}: the chart labels its bands {sorted(labels)}, not every level of {list(levels)}")
    if "Why this result" not in dom or "Score: " not in dom:
        fail(f"{html_path}: the page does not say why the result came out as it did, or what the score is")
    shot = os.path.join(work, os.path.basename(html_path) + ".png")
    run(flags + ["--screenshot=" + shot, url], cwd=work)
    colours, drawn = png_is_not_blank(shot)
    if picture:
        shutil.copyfile(shot, picture)
    print(f"{os.path.basename(html_path)}: {len(expected)} tests rendered, screenshot {colours} colours, "
          f"{drawn:.0%} drawn")


# Run in the page by the browser: every pair of drawn texts and dots of a chart whose boxes meet.
OVERLAP_SCRIPT = """<script>
const problems = [];
let labels = 0;
for (const svg of document.querySelectorAll("svg")) {
  const items = [...svg.querySelectorAll("text, circle")].map(e => ({e, r: e.getBoundingClientRect()}))
      .filter(item => item.r.width > 0 && item.r.height > 0);
  labels += items.length;
  for (let i = 0; i < items.length; i++)
    for (let j = i + 1; j < items.length; j++) {
      const a = items[i].r, b = items[j].r;
      if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
        problems.push((items[i].e.textContent || "dot") + " / " + (items[j].e.textContent || "dot"));
    }
}
document.title = "LABELS " + labels + " OVERLAPS " + problems.length + ": " + problems.slice(0, 5).join(" | ");
</script>"""


def check_labels(browser, html_path, work):
    """In chromium at a wide and a narrow window no label, tick or dot of a chart covers another,
    and every floor's tick is drawn."""
    page = open(html_path, encoding="utf-8").read()
    for svg in re.findall(r"<svg.*?</svg>", page, re.S):
        for row in re.findall(r'<g class="row">.*?</g>', svg, re.S):
            floors, ticks = row.count("<line "), row.count('class="tick"')
            if floors != ticks:
                fail(f"{html_path}: a chart row draws {floors} floors but {ticks} ticks")
    probe = os.path.join(work, "labels-" + os.path.basename(html_path))
    open(probe, "w", encoding="utf-8").write(page.replace("</body>", OVERLAP_SCRIPT + "</body>"))
    for width in (1000, 480):
        flags = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                 "--user-data-dir=" + os.path.join(work, "browser-profile"), f"--window-size={width},1400"]
        dom = run(flags + ["--dump-dom", "file://" + os.path.abspath(probe)])
        title = re.search(r"<title>(LABELS [^<]*)</title>", dom)
        if not title:
            fail(f"{html_path}: the browser did not run the label check at {width} px")
        counted = re.match(r"LABELS (\d+) OVERLAPS (\d+)", title.group(1))
        if int(counted.group(1)) == 0 or int(counted.group(2)) != 0:
            fail(f"{html_path} at {width} px: {title.group(1)}")
    print(f"{os.path.basename(html_path)}: chart labels clear of each other at 1000 and 480 px")


def main():
    command, source = sys.argv[1], sys.argv[2]
    picture = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--picture" else None
    install = sys.argv[4:6] if len(sys.argv) > 5 and sys.argv[3] == "--install" else None
    browser = shutil.which("chromium") or fail("chromium is not installed (scripts/install-deps)")
    schema_path = os.path.join(source, "cli", "export", "qorvane-report.schema.json")
    with tempfile.TemporaryDirectory() as work:
        if install:
            prefix = os.path.join(work, "prefix")
            run([install[0], "--install", install[1], "--prefix", prefix])
            schema_path = os.path.join(prefix, "share", "qorvane", "qorvane-report.schema.json")
        schema = json.load(open(schema_path, encoding="utf-8"))
        jsonschema.Draft7Validator.check_schema(schema)
        golden = os.path.join(source, "tests", "fixtures", "report", "golden.xml")
        run([command, "--html", os.path.join(work, "golden.html"), "--json", os.path.join(work, "golden.json"),
             "--from", golden, os.path.join(source, "tests", "fixtures", "report", "golden-configuration.xml")],
            env=command_environment())
        document = check_json(golden, os.path.join(work, "golden.json"), schema)
        check_page(browser, os.path.join(work, "golden.html"), golden, document, work, picture,
                   levels=("Passed", "Excellent"))
        check_labels(browser, os.path.join(work, "golden.html"), work)
        if picture:
            return

        fresh = os.path.join(work, "host.xml")
        run([command, "--quiet", "--repeat", "2", "--report", fresh, "--html", os.path.join(work, "host.html"),
             "--json", os.path.join(work, "host.json"), "--csv", os.path.join(work, "host.csv"),
             os.path.join(source, "examples", "host-profile.xml")],
            env=command_environment())
        document = check_json(fresh, os.path.join(work, "host.json"), schema)
        if document["Repeat"]["Runs"] != 2 or len(document["Repeat"]["Tests"]) != 3:
            fail("the repeat figures of the host-only run are missing")
        context = document.get("context") or fail("the live run's JSON has no context")
        if context["repeat"] != 2 or context["logicalProcessors"] < 1 or not context["command"]["version"]:
            fail(f"the context does not describe the run: {context}")
        check_added_fields(document, schema)
        check_csv(os.path.join(work, "host.csv"), document)
        check_page(browser, os.path.join(work, "host.html"), fresh, document, work)
        check_labels(browser, os.path.join(work, "host.html"), work)


def check_csv(path, document):
    """Python's csv module reads one row per test of each group pass and run; the last run's rows
    carry the JSON's values."""
    with open(path, newline="", encoding="utf-8") as file:
        rows = list(csv.DictReader(line for line in file if not line.startswith("#")))
    tests = [(g, t) for p in document["Profiles"] for g in p["Groups"] for t in g["Tests"]]
    if len(rows) != len(tests) * document["Repeat"]["Runs"]:
        fail(f"{path}: {len(rows)} rows for {len(tests)} tests in {document['Repeat']['Runs']} runs")
    for row, (group, test) in zip(rows[-len(tests):], tests):
        if (row["group_type"], row["test"], row["result"], row["status"]) != (group["Type"], test["Name"], test["Result"], test["status"]):
            fail(f"{path}: row {row} is not the test {test['Name']}")
        if number(row["value"]) != test["RawResult"]:
            fail(f"{path}: {test['Name']} value {row['value']} against {test['RawResult']}")


def check_added_fields(document, schema):
    """Fields added within a version validate: at the top, in a group, in a test, in the context."""
    extended = json.loads(json.dumps(document))
    extended["AddedLater"] = {"any": ["shape"]}
    extended["Profiles"][0]["Groups"][0]["AddedLater"] = 1
    extended["Profiles"][0]["Groups"][0]["Tests"][0]["AddedLater"] = "text"
    extended["context"]["AddedLater"] = None
    jsonschema.validate(extended, schema)
    broken = json.loads(json.dumps(document))
    broken["Version"] = 2
    try:
        jsonschema.validate(broken, schema)
    except jsonschema.ValidationError:
        return
    fail("the schema accepts a document of another version")


if __name__ == "__main__":
    main()
