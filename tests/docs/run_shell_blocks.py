#!/usr/bin/env python3
"""Runs every ```sh block of the front page and the docs/ pages as written, each with bash -e in a
scratch folder that looks like a source checkout with a build in build/release, and with the built
qorvane-profile on PATH. A block that cannot run here (it needs hardware, Windows or root, or it
is the test run itself) stands right after a line `<!-- illustrative: WHY -->`, which says why.

usage: run_shell_blocks.py SOURCE_DIR BUILD_DIR [PAGE...]
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w*)\s*$")
ILLUSTRATIVE = re.compile(r"^<!-- illustrative: (\S.*\S) -->$")


def blocks(page):
    """(line, language, text, reason) for each fenced block; reason is None unless marked."""
    lines = page.read_text(encoding="utf-8").split("\n")
    found, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start, language = i, m.group(1)
        j = i + 1
        while j < len(lines) and not lines[j].startswith("```"):
            j += 1
        before = lines[start - 1] if start > 0 else ""
        marked = ILLUSTRATIVE.match(before)
        found.append((start + 1, language, "\n".join(lines[start + 1:j]) + "\n",
                      marked.group(1) if marked else None))
        i = j + 1
    return found


def scratch(source, build):
    """A folder with the checkout's scripts, examples and fixtures and the build as build/release."""
    root = pathlib.Path(tempfile.mkdtemp(prefix="qrv-doc-blocks-"))
    for name in ("scripts", "examples", "tests", "cli", "src", "include", "docs"):
        (root / name).symlink_to(source / name)
    (root / "build").mkdir()
    (root / "build" / "release").symlink_to(build)
    (root / "cache").mkdir()
    return root


def main():
    source, build = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    pages = [pathlib.Path(p) for p in sys.argv[3:]] or \
        [source / "README.md", *sorted((source / "docs").glob("*.md"))]
    root = scratch(source, build)
    env = dict(os.environ)
    env["PATH"] = f"{build / 'cli'}:{env.get('PATH', '/usr/bin:/bin')}"
    env["XDG_CACHE_HOME"] = str(root / "cache")
    env["HOME"] = str(root)
    failures = ran = skipped = 0
    for page in pages:
        for line, language, text, reason in blocks(page):
            if language not in ("sh", "bash"):
                continue
            where = f"{page.relative_to(source) if page.is_relative_to(source) else page}:{line}"
            if reason is not None:
                skipped += 1
                print(f"{where}: illustrative ({reason})")
                continue
            ran += 1
            try:
                done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", text], cwd=root, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                      timeout=600)
                status, output = done.returncode, done.stdout + done.stderr
            except subprocess.TimeoutExpired:
                status, output = "timed out", ""
            if status != 0:
                failures += 1
                print(f"{where}: exit status {status}\n{text}--- output:\n{output[-3000:]}")
            else:
                print(f"{where}: ran")
    shutil.rmtree(root, ignore_errors=True)
    print(f"{ran} blocks ran, {skipped} illustrative, {failures} failed")
    return 1 if failures or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
