#!/usr/bin/env python3
"""Prints the COUNT slowest tests of the ctest JUnit files given (build/NAME/junit.xml), each with
its time, its build and its result.

usage: slowest-tests.py COUNT FILE...
"""
import pathlib
import sys
import xml.etree.ElementTree as ET


def main():
    count, rows = int(sys.argv[1]), []
    for name in sys.argv[2:]:
        path = pathlib.Path(name)
        try:
            root = ET.parse(path).getroot()
        except (OSError, ET.ParseError) as error:
            print(f"slowest-tests: {path}: {error}", file=sys.stderr)
            continue
        for case in root.iter("testcase"):
            failed = case.find("failure") is not None or case.get("status") == "fail"
            rows.append((float(case.get("time") or 0), path.parent.name, case.get("name"), failed))
    rows.sort(key=lambda row: -row[0])
    for seconds, build, test, failed in rows[:count]:
        print(f"{seconds:8.1f} s  {build:8} {test}{'  (failed)' if failed else ''}")


if __name__ == "__main__":
    main()
