#!/usr/bin/env python3
"""Many machines side by side, as a lab's QA engineer meets them.

  check_fleet.py table COMMAND SOURCE_DIR      the fleet table over tests/fixtures/fleet
  check_fleet.py listing COMMAND SOURCE_DIR    --list-profiles --json against its schema

table: the made-up fleet (four Host runs, one of them an XML report without a host name and one
kept over three runs, a Host run of a configuration without StorageSpeed, a Default run, a report
cut short and XML that is no report) as a folder and as files: every bad file gets one error line
and the table goes on without it, ending with status 4; the JSON validates against its schema and
each run's group level and capping tests are the ones the command's own explanation of that run
gives (--from), a repeat report's cells its median and verdict counts, its result the one most
runs gave with the count of each and its groups as the last run that gave it explains them; the text, Markdown and CSV
carry the same cells; columns are headed and ordered as asked; headless chromium renders the page
of 3 and of 40 runs: the page itself never scrolls sideways, the 40-run table scrolls inside its
section with the test names kept in view, and no heading is squeezed.

listing: every profile, group, test, band and level of the built-in configuration and of a
fixture with regions and failure results, in the values' own units, validated by its schema;
--json FILE and --json - write the same document.
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "page"))
from check_page import command_environment, png_is_not_blank  # noqa: E402

ENVIRONMENT = command_environment()


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(arguments, status=0, **kwargs):
    result = subprocess.run(arguments, capture_output=True, text=True, timeout=240, env=ENVIRONMENT, **kwargs)
    if result.returncode != status:
        fail(f"{' '.join(arguments)} exited with {result.returncode}, not {status}: {result.stderr[-2000:]}")
    return result


def error_lines(stderr):
    return [line for line in stderr.splitlines() if "error:" in line]


def schema(source, name):
    document = json.load(open(os.path.join(source, "cli", name), encoding="utf-8"))
    jsonschema.Draft7Validator.check_schema(document)
    return document


def explanation(command, path, work):
    """The command's own judgement of one saved run: its result, {group key: (level, capping tests)}
    and the JSON it renders. A repeat report stands for the result most runs gave (the judged one)
    and its groups as the last run that gave it explains them: that run is explained on its own."""
    document = json.loads(run([command, "--from", path, "--json", "-"]).stdout)
    result = document["Profiles"][0]["Result"]
    explained = document
    if len(document.get("Runs", [])) > 1:
        result = document["Result"]["Name"]
        shown = [r for r in document["Runs"] if r["ResultName"] == result][-1]
        alone = os.path.join(work, "shown-run.json")
        json.dump({"Format": "qorvane-report", "Version": 1, **{k: v for k, v in shown.items() if not k.startswith("Result")}},
                  open(alone, "w"))
        explained = json.loads(run([command, "--from", alone, "--json", "-"]).stdout)
    groups = {}
    for group in explained["Profiles"][0]["Groups"]:
        why = group["explanation"]
        groups[(group["Type"], group.get("Id", ""))] = (why["level"], [s["test"] for s in why["shortfalls"]])
    return result, groups, explained


def check_table_json(command, fleet, table, table_schema, work):
    jsonschema.validate(table, table_schema)
    if table["Format"] != "qorvane-table" or table["Version"] != 1:
        fail("the table's JSON names no format and version")
    headings = [r["Heading"] for r in table["Runs"]]
    if headings != ["gpu-f", "lab-a", "lab-b", "lab-c.xml", "lab-d", "lab-e"]:
        fail(f"the columns are headed {headings}, not by host name (file name without one), in the folder's order")
    problems = sorted(os.path.basename(p["File"]) for p in table["Problems"])
    if problems != ["cut-short.json", "foreign.xml"]:
        fail(f"the bad files listed are {problems}")
    profiles = [t["Profile"] for t in table["Tables"]]
    if profiles != ["Default", "Host"]:
        fail(f"the runs are not grouped by profile: {profiles}")
    host = table["Tables"][1]
    if [table["Runs"][c]["Heading"] for c in host["Columns"]] != ["lab-a", "lab-b", "lab-c.xml", "lab-d", "lab-e"]:
        fail(f"the Host table's columns are {host['Columns']}")
    if "StorageSpeed" not in host["Differs"] or "lab-e" not in host["Differs"]:
        fail(f"the Host table does not say what differs: {host['Differs']!r}")
    if table["Tables"][0]["Differs"] or "2 profiles" not in table["Differs"]:
        fail(f"the lines saying what differs: {table['Differs']!r}, {table['Tables'][0]['Differs']!r}")

    for t in table["Tables"]:
        rows = t["Rows"]
        if rows[0]["Kind"] != "result":
            fail("the first row is not the profile result")
        for position, column in enumerate(t["Columns"]):
            run_ = table["Runs"][column]
            path = os.path.join(fleet, run_["File"]) if not os.path.isabs(run_["File"]) else run_["File"]
            result, groups, document = explanation(command, path, work)
            if rows[0]["Cells"][position]["Verdict"] != result or run_["Result"] != result:
                fail(f"{run_['Heading']}: the result row says {rows[0]['Cells'][position]}, the run {result}")
            saved = json.load(open(path)) if path.endswith(".json") else {}
            runs = saved.get("Runs", [{"ResultName": result}])
            counts = {}
            for r in runs:
                counts[r["ResultName"]] = counts.get(r["ResultName"], 0) + 1
            cell = rows[0]["Cells"][position]
            if run_["Runs"] != len(runs) or cell["Runs"] != len(runs) or dict((v["Result"], v["Count"]) for v in cell["Verdicts"]) != counts \
                    or cell["Verdicts"][0]["Result"] != result:
                fail(f"{run_['Heading']}: the result row {cell} does not count the {len(runs)} runs' results {counts}")
            seen = set()
            for row in rows:
                cell = row["Cells"][position]
                if row["Kind"] == "group" and cell is not None:
                    key = (row["Group"], row.get("AdapterId", ""))
                    seen.add(key)
                    if (cell["Level"], cell["CappedBy"]) != groups[key]:
                        fail(f"{run_['Heading']} {key}: the table says {cell['Level']} capped by {cell['CappedBy']}, "
                             f"the command's explanation {groups[key]}")
            if seen != set(groups):
                fail(f"{run_['Heading']}: group rows {seen}, groups run {set(groups)}")
            tests = {(g["Type"], g.get("Id", ""), x["Name"]): x for g in document["Profiles"][0]["Groups"] for x in g["Tests"]}
            repeat = {(x["Type"], x.get("Id", ""), x["Name"]): x for x in saved.get("Repeat", {}).get("Tests", [])}
            for row in rows:
                if row["Kind"] != "test":
                    continue
                key = (row["Group"], row.get("AdapterId", ""), row["Test"])
                cell = row["Cells"][position]
                if key not in tests:
                    if cell is not None:
                        fail(f"{run_['Heading']}: a cell for {key}, which the run lacks")
                    continue
                # A repeat report's cells are its median and verdict counts.
                if key in repeat:
                    want_value = repeat[key]["Median"]
                    want_counts = [[v["Result"], v["Count"]] for v in repeat[key]["Verdicts"]]
                    if cell["Runs"] != saved["Repeat"]["Runs"] or [[v["Result"], v["Count"]] for v in cell["Verdicts"]] != want_counts:
                        fail(f"{run_['Heading']} {key}: {cell} is not the repeat's median and verdict counts")
                else:
                    want_value = tests[key]["RawResult"]
                    if cell["Verdict"] != tests[key]["Result"] and cell["Verdict"] != "reported":
                        fail(f"{run_['Heading']} {key}: verdict {cell['Verdict']}, the report {tests[key]['Result']}")
                if abs(cell["Value"] - want_value) > 1e-6 * max(1.0, abs(want_value)):
                    fail(f"{run_['Heading']} {key}: value {cell['Value']}, expected {want_value}")
    print(f"table JSON: {len(table['Runs'])} runs in {len(table['Tables'])} tables agree with each run's explanation")


def check_texts(table, text, markdown, csv_text):
    for heading in (r["Heading"] for r in table["Runs"]):
        if heading not in text or heading not in markdown:
            fail(f"the heading {heading} is missing from the text or the Markdown")
    host = table["Tables"][1]
    for line in ("Profile Host", "Profile Default", host["Differs"], table["Differs"]):
        if line not in text:
            fail(f"the text lacks {line!r}:\n{text}")
    if "| Result |" not in markdown or "capped by" not in markdown:
        fail("the Markdown lacks the result row or the capping tests")
    rows = list(csv.reader(io.StringIO("".join(l for l in io.StringIO(csv_text) if not l.startswith("#")))))
    header = rows[0]
    if header[:6] != ["profile", "row", "group", "adapter_id", "test", "unit"]:
        fail(f"the CSV header starts {header[:6]}")
    runs = table["Runs"]
    if header[6:] != [f"{r['Heading']} {part}" for r in runs for part in ("value", "verdict")]:
        fail(f"the CSV header's run columns: {header[6:]}")
    expected = sum(len(t["Rows"]) for t in table["Tables"])
    if len(rows) - 1 != expected:
        fail(f"the CSV has {len(rows) - 1} rows, the tables {expected}")
    # Spot check: every graded cell of the JSON is the CSV's value and verdict.
    at = 1
    for t in table["Tables"]:
        for row in t["Rows"]:
            line = rows[at]
            at += 1
            for position, column in enumerate(t["Columns"]):
                cell = row["Cells"][position]
                value, verdict = line[6 + 2 * column], line[7 + 2 * column]
                if cell is None:
                    if value or verdict:
                        fail(f"CSV row {line} has a cell the table has not")
                elif row["Kind"] == "test" and (abs(float(value) - cell["Value"]) > 1e-6 * max(1, abs(cell["Value"]))
                                                or verdict != cell["Verdict"]):
                    fail(f"CSV row {line} column {column}: {value} {verdict}, the table {cell}")
    print("text, Markdown and CSV carry the table's cells")


PROBE = """<script>
(function () {
  var out = {}, page = document.documentElement;
  out.pageOverflow = page.scrollWidth - window.innerWidth;
  out.tables = [].map.call(document.querySelectorAll('.scroll'), function (box) {
    var first = box.querySelector('tr.test td'), headings = box.querySelectorAll('th.run');
    var before = first.getBoundingClientRect().left - box.getBoundingClientRect().left;
    box.scrollLeft = box.scrollWidth;
    var after = first.getBoundingClientRect().left - box.getBoundingClientRect().left;
    var narrowest = Infinity;
    [].forEach.call(headings, function (h) { narrowest = Math.min(narrowest, h.getBoundingClientRect().width); });
    return {scrolls: box.scrollWidth > box.clientWidth + 1, nameShift: after - before, runs: headings.length,
            narrowest: narrowest, nameWidth: first.getBoundingClientRect().width};
  });
  document.body.setAttribute('data-probe', JSON.stringify(out));
})();
</script></body>"""


def probe_page(browser, page, work, width):
    probed = os.path.join(work, "probed-" + os.path.basename(page))
    open(probed, "w", encoding="utf-8").write(open(page, encoding="utf-8").read().replace("</body>", PROBE, 1))
    flags = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--user-data-dir=" + os.path.join(work, "browser-profile"), f"--window-size={width},900"]
    dom = run(flags + ["--dump-dom", "file://" + probed]).stdout
    start = dom.find('data-probe="')
    if start < 0:
        fail(f"{page}: the probe did not run")
    raw = dom[start + len('data-probe="'):dom.find('"', start + len('data-probe="'))]
    shot = os.path.join(work, os.path.basename(page) + ".png")
    run(flags + ["--screenshot=" + shot, "file://" + os.path.abspath(page)], cwd=work)
    png_is_not_blank(shot)
    return json.loads(raw.replace("&quot;", '"').replace("&amp;", "&")), dom


def check_page(browser, command, source, work):
    fleet = os.path.join(source, "tests", "fixtures", "fleet")
    three = os.path.join(work, "three.html")
    run([command, "table", os.path.join(fleet, "lab-a.json"), os.path.join(fleet, "lab-b.json"),
         os.path.join(fleet, "lab-d.json"), "--html", three])
    forty_dir = os.path.join(work, "forty")
    os.mkdir(forty_dir)
    subprocess.run([sys.executable, os.path.join(source, "bench", "make-fleet.py"), forty_dir, "40"], check=True)
    forty = os.path.join(work, "forty.html")
    run([command, "table", forty_dir, "--html", forty])
    for page, runs, width in ((three, 3, 1200), (forty, 40, 1200), (forty, 40, 420)):
        probe, dom = probe_page(browser, page, work, width)
        if probe["pageOverflow"] > 0:
            fail(f"{page} at {width} px: the page itself scrolls sideways by {probe['pageOverflow']} px")
        tables = probe["tables"]
        if sum(t["runs"] for t in tables) != runs:
            fail(f"{page}: {sum(t['runs'] for t in tables)} run headings, not {runs}")
        for t in tables:
            if t["narrowest"] < 60 or t["nameWidth"] < 100:
                fail(f"{page} at {width} px: a column is squeezed: {t}")
            if t["scrolls"] and abs(t["nameShift"]) > 1:
                fail(f"{page} at {width} px: the test names scroll out of view ({t})")
        if runs == 3 and width == 1200 and any(t["scrolls"] for t in tables):
            fail(f"{page}: three runs need no scrolling at {width} px: {tables}")
        if runs == 40 and not any(t["scrolls"] for t in tables):
            fail(f"{page}: forty runs fit in {width} px without scrolling? {tables}")
        if "<script" in open(page, encoding="utf-8").read():
            fail(f"{page}: the page carries a script")
    print("page: 3 runs fit, 40 runs scroll inside their table with the test names in view, at 1200 and 420 px")


def check_table(command, source):
    browser = shutil.which("chromium") or fail("chromium is not installed (scripts/install-deps)")
    fleet = os.path.join(source, "tests", "fixtures", "fleet")
    table_schema = schema(source, "table/qorvane-table.schema.json")
    # The made-up fleet is the command's own format, host names and labels included.
    report_schema = schema(source, "export/qorvane-report.schema.json")
    for name in sorted(os.listdir(fleet)):
        if name.endswith(".json") and name != "cut-short.json":
            jsonschema.validate(json.load(open(os.path.join(fleet, name), encoding="utf-8")), report_schema)
    with tempfile.TemporaryDirectory() as work:
        outputs = {name: os.path.join(work, "fleet." + name) for name in ("json", "md", "csv", "html")}
        result = run([command, "table", fleet, "--json", outputs["json"], "--markdown", outputs["md"], "--csv",
                      outputs["csv"], "--html", outputs["html"]], status=4)
        lines = error_lines(result.stderr)
        if len(lines) != 2 or "cut-short.json" not in lines[0] + lines[1] or "foreign.xml" not in lines[0] + lines[1]:
            fail(f"two bad files, expected one error line each: {result.stderr!r}")
        table = json.load(open(outputs["json"], encoding="utf-8"))
        check_table_json(command, fleet, table, table_schema, work)
        lab_d = table["Tables"][1]["Rows"][0]["Cells"][3]
        if lab_d["Text"] != "Medium 2/3" or table["Runs"][4]["Heading"] != "lab-d":
            fail(f"lab-d's runs gave Medium, Medium, Low: its result reads {lab_d['Text']!r}")
        check_texts(table, result.stdout, open(outputs["md"], encoding="utf-8").read(),
                    open(outputs["csv"], encoding="utf-8").read())

        # Files in any order; a bad one among them; the JSON on standard output alone.
        files = [os.path.join(fleet, n) for n in ("lab-b.json", "cut-short.json", "lab-a.json", "lab-e.json")]
        result = run([command, "table"] + files + ["--json", "-"], status=4)
        piped = json.loads(result.stdout)
        if [r["Heading"] for r in piped["Runs"]] != ["lab-b", "lab-a", "lab-e"] or len(error_lines(result.stderr)) != 1:
            fail(f"files: {[r['Heading'] for r in piped['Runs']]}, {result.stderr!r}")

        # Headed by a label (host name, else file name, where a run lacks it); ordered by level or label.
        hosts = [os.path.join(fleet, n) for n in ("lab-a.json", "lab-b.json", "lab-c.xml", "lab-d.json", "lab-e.json")]
        def columns(*options):
            document = json.loads(run([command, "table"] + hosts + ["--json", "-"] + list(options)).stdout)
            return [document["Runs"][c]["Heading"] for c in document["Tables"][0]["Columns"]]
        if columns("--head", "rack") != ["r1", "r2", "lab-c.xml", "r1 #2", "r3"]:
            fail(f"--head rack: {columns('--head', 'rack')}")
        if columns("--order", "level") != ["lab-e", "lab-b", "lab-d", "lab-a", "lab-c.xml"]:
            fail(f"--order level: {columns('--order', 'level')}")
        if columns("--order", "label=os") != ["lab-a", "lab-b", "lab-d", "lab-c.xml", "lab-e"]:
            fail(f"--order label=os: {columns('--order', 'label=os')}")

        # Bad command lines are 2; nothing readable at all is 4.
        for arguments, message in (([], "table needs saved runs"), (["--order", "speed", hosts[0]], "--order"),
                                   (["--head", "", hosts[0]], "--head"), (["--bogus", hosts[0]], "unknown option"),
                                   ([hosts[0], "--html", "-"], "--html needs a file name")):
            result = run([command, "table"] + arguments, status=2)
            if len(error_lines(result.stderr)) != 1 or message not in result.stderr:
                fail(f"table {arguments}: {result.stderr!r}")
        # An output on an input is refused before anything is written: the saved run stays whole.
        saved = os.path.join(work, "saved.json")
        shutil.copyfile(hosts[0], saved)
        result = run([command, "table", saved, "--json", saved], status=2)
        if open(saved).read() != open(hosts[0]).read() or len(error_lines(result.stderr)) != 1:
            fail(f"an output on an input: {result.stderr!r}")
        result = run([command, "table", os.path.join(fleet, "foreign.xml"), os.path.join(work, "missing.json")], status=4)
        if len(error_lines(result.stderr)) != 3 or "no saved run" not in result.stderr:
            fail(f"no readable run: {result.stderr!r}")
        print("bad files, orders, headings and statuses as documented")
        check_page(browser, command, source, work)


def check_listing(command, source):
    listing_schema = schema(source, "export/qorvane-profiles.schema.json")
    with tempfile.TemporaryDirectory() as work:
        piped = run([command, "--list-profiles", "--json", "-"])
        document = json.loads(piped.stdout)
        jsonschema.validate(document, listing_schema)
        path = os.path.join(work, "profiles.json")
        text = run([command, "--list-profiles", "--json", path]).stdout
        if open(path, encoding="utf-8").read() != piped.stdout:
            fail("--json FILE and --json - differ")
        if "Host\n  System (host)\n" not in text:
            fail(f"with --json FILE the listing is still printed: {text!r}")
        profiles = {p["Name"]: p for p in document["Profiles"]}
        if list(profiles) != ["Default", "AntiAlias8x", "Host"]:
            fail(f"profiles {list(profiles)}")
        host = profiles["Host"]
        if [(level["Bit"], level["Name"]) for level in host["Levels"]] != [(0, "Low"), (1, "Medium"), (2, "High")]:
            fail(f"Host levels {host['Levels']}")
        tests = {t["Name"]: t for g in host["Groups"] for t in g["Tests"]}
        memory = tests["SystemMemory"]
        floors = [(b["Passed"], b.get("From"), b.get("Below")) for b in memory["Bands"]]
        if memory["Unit"] != {"Kind": 1, "Text": "Bytes"} or floors != [(["Low"], 3.5 * 2**30, None),
                                                                          (["Medium"], 7.5 * 2**30, None),
                                                                          (["High"], 15 * 2**30, None)]:
            fail(f"SystemMemory: {memory}")
        if tests["StorageSpeed"]["Bands"][0]["From"] != 50 * 2**20 or tests["StorageSpeed"]["Unit"]["Text"] != "Bytes/sec":
            fail(f"StorageSpeed: {tests['StorageSpeed']}")
        gpu = {t["Name"]: t for g in profiles["Default"]["Groups"] if g["AdapterGroup"] for t in g["Tests"]}
        if not gpu["FeatureLevel"]["Reported"] or gpu["PixelFillRate"]["Reported"] or gpu["PixelFillRate"]["Bands"][2]["From"] != 24e9:
            fail(f"Default's adapter tests: {gpu['FeatureLevel']}, {gpu['PixelFillRate']}")
        # Every profile, group and test the text listing shows is in the JSON.
        shown = [line.strip().split()[0] for line in text.splitlines() if line.startswith("    ")]
        if shown != [t["Name"] for p in document["Profiles"] for g in p["Groups"] for t in g["Tests"]]:
            fail("the JSON's tests are not the text listing's")

        fixture = json.loads(run([command, "--list-profiles", "--json", "-",
                                  os.path.join(source, "tests", "fixtures", "cli", "Profiles.xml")]).stdout)
        jsonschema.validate(fixture, listing_schema)
        quick = fixture["Profiles"][0]
        if quick["ResultOperation"] != "And" or {"Value": 0, "Name": "None"} not in quick["Results"]:
            fail(f"Quick's mapping: {quick}")
        regions = quick["Groups"][0]["Tests"][0]["Bands"]
        if [(b["Kind"], b.get("From"), b["Passed"]) for b in regions] != [("Limits", 1, ["Low"]), ("Region", 8, ["High"])]:
            fail(f"NumProcessors bands: {regions}")
        result = run([command, "--list-profiles", "--html", os.path.join(work, "x.html")], status=2)
        if "--list-profiles" not in result.stderr:
            fail(f"--list-profiles with a page: {result.stderr!r}")
        print(f"listing: {len(document['Profiles'])} built-in profiles and the fixture's validate and agree with the text")


def main():
    mode, command, source = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    {"table": check_table, "listing": check_listing}[mode](command, source)


if __name__ == "__main__":
    main()
