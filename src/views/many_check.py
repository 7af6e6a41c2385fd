#!/usr/bin/env python3
"""Checks the views of a run over many files against runs of each file alone.

Usage: many_check.py FXREF SCHEMA HTML JSON [--held NAME] FILE...

HTML and JSON are the --html folder and the --json document of one run of fxref over
the FILEs. Each FILE is listed again alone, with FXREF, and must have:
  - in the JSON (which must meet SCHEMA), at its place in the order given, the very
    document of its run alone; or, when that run writes none, an entry with its name
    and the sentence that run says on standard error;
  - in HTML/index.html, at its place, a row with its name and "listed" or that
    sentence, and a link to its folder's index.html exactly when its run alone
    writes pages;
  - in its folder, the pages of its run alone, byte for byte, but for a line of its
    index that links to HTML/index.html.
Every link of every page under HTML must lead to a file that exists, and to an id of
that page (but in the page of a unit that the run ended in, which has no table).

--held NAME: the run was ended by a signal while it listed NAME (a FIFO that cannot
be listed again): its entry is a document of its own that says it is not complete,
its row links to its pages and says so, and so do the index's top and the whole
document's "complete"; every FILE after it was never begun, and has an entry and a
row that say so. Without it, the whole document says it is complete.
Prints what differs and exits 1; prints a summary and exits 0 when all agrees.
"""
import html
import json
import os
import re
import subprocess
import sys
import tempfile
from urllib.parse import unquote

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from json_check import schema_problems  # noqa: E402

ROW = re.compile(r'<tr><td>(\d+)<td>(?:<a href="([^"]*)">)?(.*?)(?:</a>)?<td>(.*)')
LINK = re.compile(r'href="?([^" >]+)')
NAV_UP = re.compile(r'<nav><a href="([^"]*)">all files</a></nav>\n')

problems = []


def problem(text):
    if len(problems) < 20:
        print("FAIL: " + text)
    problems.append(text)


def alone(fxref, name, scratch):
    """The JSON document (or None), the pages folder (or None) and the sentence on
    standard error of a run of the file alone."""
    folder = os.path.join(scratch, str(len(os.listdir(scratch))))
    run = subprocess.run([fxref, "--printer", os.devnull, "--html", folder, "--json", "-", name],
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    document = json.loads(run.stdout.decode("utf-8")) if run.stdout else None
    said = run.stderr.decode("latin-1").strip()
    said = said.removeprefix("fxref: ")
    pages = folder if os.path.exists(os.path.join(folder, "index.html")) else None
    return document, pages, said


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_pages(mine, theirs, name, top):
    """The folder mine holds the pages of theirs, its index linking up to top."""
    for page in sorted(os.listdir(theirs)):
        path = os.path.join(mine, page)
        if not os.path.exists(path):
            problem(f"{name}: {page} is missing")
            continue
        text, expected = read(path).decode("utf-8"), read(os.path.join(theirs, page)).decode("utf-8")
        if page == "index.html":
            up = NAV_UP.search(text)
            if not up:
                problem(f"{name}: its index does not link to the index of all files")
                continue
            if os.path.realpath(os.path.join(mine, unquote(up.group(1)))) != os.path.realpath(top):
                problem(f"{name}: its index links up to {up.group(1)}, not to {top}")
            text = text[:up.start()] + text[up.end():]
        if text != expected:
            problem(f"{name}: {page} differs from the page of a run of the file alone")
    extra = set(os.listdir(mine)) - set(os.listdir(theirs))
    if extra:
        problem(f"{name}: pages that a run of the file alone does not write: {sorted(extra)}")


def check_links(folder):
    """Every link of every page under folder leads to a page and an id that exist."""
    ids = {}
    count = 0
    for directory, _, names in os.walk(folder):
        for page in names:
            if not page.endswith(".html"):
                continue
            path = os.path.join(directory, page)
            for address in LINK.findall(read(path).decode("utf-8")):
                count += 1
                target, _, fragment = html.unescape(address).partition("#")
                target = os.path.normpath(os.path.join(directory, unquote(target))) if target else path
                if not os.path.isfile(target):
                    problem(f"{path}: the link {address} leads nowhere")
                    continue
                if fragment:
                    if target not in ids:
                        ids[target] = set(re.findall(r'id="?([^" >]+)', read(target).decode("utf-8")))
                    if fragment not in ids[target]:
                        problem(f"{path}: the link {address} leads to no id of its page")
    return count


def main():
    arguments = sys.argv[1:]
    fxref, schema_file, top, document = arguments[:4]
    files = arguments[4:]
    held = None
    if files[:1] == ["--held"]:
        held, files = files[1], files[2:]
    with open(document, "rb") as f:
        data = json.loads(f.read().decode("utf-8"))
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    for text in schema_problems(data, schema):
        problem("schema: " + text)
    if data.get("complete") is not (held is None):
        problem(f"the document says complete {data.get('complete')!r}, held {held!r}")
    entries = data.get("files", [])
    if len(entries) != len(files):
        problem(f"{len(entries)} entries in the JSON for {len(files)} files")
    index = read(os.path.join(top, "index.html")).decode("utf-8")
    rows = [ROW.match(line) for line in index.splitlines() if line.startswith("<tr><td>")]
    if len(rows) != len(files):
        problem(f"{len(rows)} rows in the index for {len(files)} files")

    begun = True
    with tempfile.TemporaryDirectory() as scratch:
        for position, (name, entry, row) in enumerate(zip(files, entries, rows), start=1):
            if row is None or int(row.group(1)) != position:
                problem(f"row {position} of the index is not the row of {name}")
                continue
            link, shown, status = row.group(2), html.unescape(row.group(3)), html.unescape(row.group(4))
            if name == held:
                begun = False
                if "units" not in entry or entry["program"] != shown:
                    problem(f"{name}: the held file's entry is not a document of its own: {entry}")
                elif entry["complete"] is not False:
                    problem(f"{name}: the held file's entry does not say it is incomplete")
                if link is None:
                    problem(f"{name}: the held file's row links to no pages")
                if not status.startswith("incomplete: "):
                    problem(f"{name}: the held file's row does not say it is incomplete: {status!r}")
                if "This listing is incomplete" not in index:
                    problem("the index of a run ended by a signal does not say it is incomplete")
                continue
            if not begun:
                if "problem" not in entry or link is not None or status != entry["problem"]:
                    problem(f"{name}: a file after the held one was begun: {entry}, row {status!r}")
                continue
            expected, pages, said = alone(fxref, name, scratch)
            if expected is not None:
                if entry != expected:
                    problem(f"{name}: its entry differs from the document of its run alone")
                if status != (said or "listed"):
                    problem(f"{name}: the index says {status!r}, the run alone said {said!r}")
            elif entry != {"program": shown, "problem": said} or status != said:
                problem(f"{name}: entry {entry} and row {status!r}; the run alone said {said!r}")
            if (link is not None) != (pages is not None):
                problem(f"{name}: a link {link!r} in the index, pages of the run alone: {pages}")
            if link is not None and pages is not None:
                check_pages(os.path.join(top, os.path.dirname(unquote(link))), pages, name,
                            os.path.join(top, "index.html"))
    links = check_links(top)
    if problems:
        print(f"{len(problems)} differences")
        return 1
    print(f"{len(files)} files, {links} links: the views agree with the runs of each file alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
