#!/usr/bin/env python3
"""qorvane-profile compare as people and programs meet it.

Made-up reports with known differences (one test 10 % slower with small noise, one within its
noise, one faster, one on each side only) and the golden XML report: the JSON validates against
the published schema and carries the expected changes, the exit status follows --fail-if-slower
and refuses foreign or missing inputs with 2, and headless chromium renders the page: its rows
are the JSON's tests in order, changed rows marked, and its screenshot is not blank. A fresh
host-only run's JSON and XML report compare with each other.

  check_compare.py COMMAND SOURCE_DIR [--picture PATH]   (PATH: keep the page's screenshot)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

import jsonschema

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "page"))
from check_page import command_environment, png_is_not_blank  # noqa: E402


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(arguments, status=0, **kwargs):
    result = subprocess.run(arguments, capture_output=True, text=True, timeout=240, **kwargs)
    if result.returncode != status:
        fail(f"{' '.join(arguments)} exited with {result.returncode}, not {status}: {result.stderr[-2000:]}")
    return result


def report(profile, tests, processor="Example CPU"):
    """The JSON the command writes for five runs of each test: {name: [values]}."""
    groups = [{"Result": "Low", "Type": "System", "Duration": 1.0, "Tests": [
        {"Result": "Low", "Name": name, "Unit": {"Kind": 6, "Text": "Verts/sec"}, "RawResult": values[-1],
         "Duration": 0.5, "Samples": []} for name, values in tests.items()]}]
    repeat = {"Runs": 5, "UnstableAbove": 0.03, "Tests": [
        {"GroupIndex": 0, "Type": "System", "Name": name, "Values": values, "Median": sorted(values)[2],
         "Min": min(values), "Max": max(values), "CoefficientOfVariation": 0.01, "Unstable": False}
        for name, values in tests.items()]}
    return {"Format": "qorvane-report", "Version": 1, "Date": "2026-12-25T12:00:00Z",
            "context": {"load": [0.5, 0.6]}, "Profiles": [{"Name": profile, "Result": "Low", "Groups": groups}],
            "SystemInformation": f"SystemInfo:\n     Processor Name: {processor}\nTotalPhysicalMemory: 16.0 GiB (1 Bytes)\n",
            "Repeat": repeat}


def runs(centre, spread):
    return [centre * (1 + spread * k) for k in (0, -1, 1, -0.5, 0.5)]


class Rows(HTMLParser):
    """The rows of the page's test tables: (name, change text, row classes)."""

    def __init__(self):
        super().__init__()
        self.rows, self.row, self.cell, self.classes = [], None, None, ""

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        classes = (attributes.get("class") or "").split()
        if tag == "tr" and "test" in classes:
            self.row, self.classes = [], classes
        elif tag == "td" and self.row is not None:
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "td" and self.row is not None and self.cell is not None:
            self.row.append(self.cell.strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.rows.append((self.row[0], self.row[5], "changed" in self.classes))
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def main():
    command, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    picture = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--picture" else None
    browser = shutil.which("chromium") or fail("chromium is not installed (scripts/install-deps)")
    schema = json.load(open(os.path.join(source, "cli", "compare", "qorvane-compare.schema.json"), encoding="utf-8"))
    jsonschema.Draft7Validator.check_schema(schema)
    environment = command_environment()
    with tempfile.TemporaryDirectory() as work:
        a, b = os.path.join(work, "before.json"), os.path.join(work, "after.json")
        json.dump(report("Host", {"CPUPerformance": runs(90e6, 0.01), "StorageSpeed": runs(2e9, 0.2),
                                  "VertexRate": runs(50e6, 0.01), "OnlyBefore": runs(1, 0.01)}), open(a, "w"))
        json.dump(report("Host", {"CPUPerformance": runs(81e6, 0.01), "StorageSpeed": runs(1.9e9, 0.2),
                                  "VertexRate": runs(60e6, 0.01), "OnlyAfter": runs(1, 0.01)}, "Other CPU"), open(b, "w"))
        page, document, markdown = (os.path.join(work, name) for name in ("compare.html", "compare.json", "compare.md"))
        # Named relative to the work directory, as a person would type them (the page shows them).
        text = run([command, "compare", "before.json", "after.json", "--html", page, "--json", document, "--markdown",
                    markdown], env=environment, cwd=work).stdout
        comparison = json.load(open(document, encoding="utf-8"))
        jsonschema.validate(comparison, schema)
        changes = {test["Name"]: test["Change"] for test in comparison["Tests"]}
        expected = {"CPUPerformance": "slower", "VertexRate": "faster", "StorageSpeed": "within noise",
                    "OnlyBefore": "only in A", "OnlyAfter": "only in B"}
        if changes != expected:
            fail(f"changes {changes}, expected {expected}")
        if [test["Name"] for test in comparison["Tests"]][:2] != ["CPUPerformance", "VertexRate"]:
            fail("the changed tests do not come first")
        if not any("different machines" in note for note in comparison["Notes"]):
            fail(f"no note of the different machines: {comparison['Notes']}")
        for line in ("CPUPerformance", "different machines", "Overall: 2 tests changed for real: 1 slower (geometric mean of their ratios 0.900), 1 faster (geometric mean"):
            if line not in text:
                fail(f"the text output lacks {line!r}:\n{text}")
        if "| **slower** |" not in open(markdown, encoding="utf-8").read():
            fail("the Markdown table does not mark the slower test")

        # --json - is the only thing on standard output.
        piped = json.loads(run([command, "compare", a, b, "--json", "-"], env=environment).stdout)
        if piped["Overall"] != comparison["Overall"]:
            fail("--json - differs from --json FILE")

        # Exit status: 3 when slower for real by more than the percentage, else 0; 2 for bad inputs.
        result = run([command, "compare", a, b, "--fail-if-slower", "5"], status=3, env=environment)
        if "CPUPerformance" not in result.stderr or "10.0 % slower" not in result.stderr:
            fail(f"--fail-if-slower does not name the slower test: {result.stderr}")
        run([command, "compare", a, b, "--fail-if-slower", "15"], status=0, env=environment)
        foreign = os.path.join(work, "foreign.json")
        open(foreign, "w").write('{"name": "something else"}')
        # A bad input document ends with 4, a bad command line with 2.
        for arguments, message, status in (([foreign, b], "is JSON but no Qorvane report", 4),
                                           ([os.path.join(work, "missing.json"), b], "cannot read the report", 4),
                                           ([work, b], "is a directory", 4),
                                           ([document, b], "is a comparison, not a report", 4),
                                           ([a], "compare needs two reports", 2),
                                           ([a, b, "--fail-if-slower", "x"], "--fail-if-slower needs a percentage", 2)):
            result = run([command, "compare"] + arguments, status=status, env=environment)
            lines = result.stderr.strip().splitlines()
            if len(lines) != 1 or "error:" not in lines[0] or message not in lines[0] or result.stdout:
                fail(f"compare {arguments}: expected one error line with {message!r}, got {result.stderr!r}")

        # The golden XML report against itself: one run each, so no noise estimate.
        golden = os.path.join(source, "tests", "fixtures", "report", "golden.xml")
        same = json.loads(run([command, "compare", golden, golden, "--json", "-"], env=environment).stdout)
        jsonschema.validate(same, schema)
        if {test["Change"] for test in same["Tests"]} != {"no noise estimate"}:
            fail("single runs were given a verdict of significance")

        # The page in a real browser.
        flags = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                 "--user-data-dir=" + os.path.join(work, "browser-profile"), "--window-size=1100,1200"]
        url = "file://" + os.path.abspath(page)
        rows = Rows()
        rows.feed(run(flags + ["--dump-dom", url]).stdout)
        wanted = [(test["Name"], test["Change"], test["Change"] in ("slower", "faster")) for test in comparison["Tests"]]
        if rows.rows != wanted:
            fail(f"the page's rows {rows.rows} are not the comparison's {wanted}")
        shot = os.path.join(work, "compare.png")
        run(flags + ["--screenshot=" + shot, url], cwd=work)
        colours, drawn = png_is_not_blank(shot)
        if picture:
            shutil.copyfile(shot, picture)
            return
        print(f"compare page: {len(wanted)} tests rendered, screenshot {colours} colours, {drawn:.0%} drawn")

        # A fresh run's own outputs: its JSON (two runs) against its XML report (the last run).
        fresh_json, fresh_xml = os.path.join(work, "host.json"), os.path.join(work, "host.xml")
        run([command, "--quiet", "--repeat", "2", "--json", fresh_json, "--report", fresh_xml,
             os.path.join(source, "examples", "host-profile.xml")], env=environment)
        fresh = json.loads(run([command, "compare", fresh_json, fresh_xml, "--json", "-"], env=environment).stdout)
        jsonschema.validate(fresh, schema)
        names = sorted(test["Name"] for test in fresh["Tests"])
        if names != ["CPUPerformance", "NumProcessors", "SystemMemory"] or fresh["Notes"]:
            fail(f"a fresh run compared with itself: tests {names}, notes {fresh['Notes']}")
        print("fresh host-only run: its JSON and its XML report compare")


if __name__ == "__main__":
    main()
