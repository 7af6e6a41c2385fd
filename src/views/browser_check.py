#!/usr/bin/python3
"""Opens fxref's HTML pages in headless Chromium through WebDriver.

Usage:
  browser_check.py check DIR WORD     follow links in DIR's pages (see check())
  browser_check.py names DIR WORD     the FORTRAN 77 table's names-only box and a
                                      name's link to its declaration (see names())
  browser_check.py load-time PAGE [N] print how long PAGE takes to load, N times

Needs Debian's chromium, chromium-driver and python3-selenium.
"""
import base64
import pathlib
import statistics
import struct
import sys
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1200,900", "--no-first-run", "--disable-extensions"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def target(driver):
    """The id of the element the URL's fragment names (CSS :target), or None."""
    return driver.execute_script("var t = document.querySelector(':target'); return t && t.id;")


def in_view(driver, element):
    return driver.execute_script(
        "var r = arguments[0].getBoundingClientRect();"
        "return r.bottom > 0 && r.top < window.innerHeight && r.height > 0;", element)


def follow(driver, link, expected):
    """Clicks the link and waits until the page stands at the fragment expected."""
    link.click()
    WebDriverWait(driver, 10).until(lambda d: target(d) == expected)
    element = driver.find_element(By.ID, expected)
    if not in_view(driver, element):
        raise AssertionError(f"#{expected} is not on the screen after following its link")
    return element


def png_pixels(png):
    """The rows of an 8-bit RGB or RGBA PNG, unfiltered: a list of bytes objects."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, header = 8, b"", None
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    step = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(idat), width * step, [], bytearray(width * step)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return rows, step


def ink(png):
    """The share of pixels that differ from the most common colour."""
    rows, step = png_pixels(png)
    counts = {}
    for row in rows:
        for x in range(0, len(row), step):
            pixel = row[x:x + 3]
            counts[pixel] = counts.get(pixel, 0) + 1
    total = sum(counts.values())
    return 1 - max(counts.values()) / total


def check(folder, word):
    """From the index to the first unit's page; there, from the first link of the word
    in the listing to its row in the table, and from the row's last reference back to
    the first line of that statement, which holds the word. The screen must not be
    blank; the page prints to PDF; nothing is fetched from elsewhere; the filter box
    keeps the word's row and hides others."""
    index = pathlib.Path(folder, "index.html").resolve()
    driver = browser()
    try:
        driver.get(index.as_uri())
        units = driver.find_elements(By.CSS_SELECTOR, "table.units tbody a")
        assert units, "the index lists no unit"
        units[0].click()
        WebDriverWait(driver, 10).until(lambda d: d.current_url.endswith("unit-0001.html"))

        links = [a for a in driver.find_elements(By.CSS_SELECTOR, "pre.listing a") if a.text == word]
        assert links, f"no link to {word} in the listing"
        anchor = links[0].get_attribute("href").rsplit("#", 1)[1]
        assert all(a.get_attribute("href").endswith("#" + anchor) for a in links), \
            f"the links of {word} lead to different places"
        row = follow(driver, links[0], anchor)
        assert row.tag_name == "tr" and row.find_element(By.TAG_NAME, "th").text == word, row.text

        references = row.find_elements(By.CSS_SELECTOR, "td a")
        assert references, f"the row of {word} has no reference"
        last = references[-1]
        statement_id = last.get_attribute("href").rsplit("#", 1)[1]
        assert statement_id == last.text, (statement_id, last.text)
        line = follow(driver, last, statement_id)
        number = line.find_element(By.TAG_NAME, "i").text.split()
        assert number[-1] == last.text, f"#{statement_id} is the line of statement {number}"
        assert line.find_elements(By.CSS_SELECTOR, f'a[href="#{anchor}"]'), \
            f"statement {last.text} holds no link to {word}: {line.text!r}"
        print(f"{word}: listing -> row #{anchor} -> reference {last.text} -> file line "
              f"{number[0]}, statement {number[-1]}")

        shot = driver.get_screenshot_as_png()
        share = ink(shot)
        print(f"screenshot: {len(shot)} bytes, {share:.1%} of the pixels inked")
        assert share > 0.005, "the screenshot is blank"

        pdf = base64.b64decode(driver.print_page())
        assert pdf.startswith(b"%PDF") and len(pdf) > 10000, f"printing gave {len(pdf)} bytes"
        print(f"printed to PDF: {len(pdf)} bytes")

        fetched = driver.execute_script(
            "return performance.getEntriesByType('resource').map(function (e) { return e.name; });")
        assert not fetched, f"the page fetched {fetched}"
        outside = driver.execute_script(
            "return Array.from(document.querySelectorAll('[src], link[href]')).length;")
        assert outside == 0, "the page refers to other files"

        box = driver.find_element(By.CSS_SELECTOR, "input[type=search]")
        box.send_keys(word.lower())
        shown = [r.get_attribute("id") for r in driver.find_elements(By.CSS_SELECTOR, "table.xref tr")
                 if r.is_displayed()]
        total = len(driver.find_elements(By.CSS_SELECTOR, "table.xref tr"))
        assert anchor in shown and len(shown) < total, (shown, total)
        print(f"filter {word.lower()!r}: {len(shown)} of {total} rows shown")
    finally:
        driver.quit()


def names(folder, word):
    """On the first unit's page of a FORTRAN 77 run: the box keeps the rows of the
    unit's names and labels, the word's among them, and hides every other; the
    scripted filter still works beside it; the word's name leads to the statement of
    its first reference marked declared ($), which holds the word."""
    page = pathlib.Path(folder, "unit-0001.html").resolve()
    driver = browser()
    try:
        driver.get(page.as_uri())
        rows = driver.find_elements(By.CSS_SELECTOR, "table.xref tbody tr")
        others = [r for r in rows if "w" in (r.get_attribute("class") or "").split()]
        assert others and len(others) < len(rows), (len(others), len(rows))
        assert all(r.is_displayed() for r in rows), "rows hidden before the box is ticked"
        row = next(r for r in rows if r.find_element(By.TAG_NAME, "th").text == word)
        driver.find_element(By.CSS_SELECTOR, "label[for=names-only]").click()
        shown = [r for r in rows if r.is_displayed()]
        assert row in shown and len(shown) == len(rows) - len(others), (len(shown), len(rows))
        assert not any(r.is_displayed() for r in others), "a keyword's row stays with names only"
        print(f"names only: {len(shown)} of {len(rows)} rows shown")
        box = driver.find_element(By.CSS_SELECTOR, "input[type=search]")
        box.send_keys(word.lower())
        assert [r for r in rows if r.is_displayed()] == [row], "the filter and the box disagree"
        box.send_keys(Keys.BACKSPACE * len(word))
        assert len([r for r in rows if r.is_displayed()]) == len(shown), "the filter kept rows hidden"

        references = row.find_elements(By.CSS_SELECTOR, "td a")
        marked = [a for a in references
                  if driver.execute_script("var n = arguments[0].nextSibling;"
                                           "return n && n.nodeType === 3 ? n.data : '';", a)
                  .startswith("$")]
        assert marked, f"no reference of {word} is marked declared"
        declaration = marked[0].text
        line = follow(driver, row.find_element(By.CSS_SELECTOR, "th a"), declaration)
        assert line.find_elements(By.CSS_SELECTOR, f'a[href="#{row.get_attribute("id")}"]'), \
            f"statement {declaration} holds no link to {word}: {line.text!r}"
        print(f"{word}: row -> declaration, statement {declaration}: {line.text.strip()!r}")
    finally:
        driver.quit()


def load_time(page, times):
    """Prints the time from the start of navigation to the end of the load event, and
    to the first paint, each run, then the median."""
    uri = pathlib.Path(page).resolve().as_uri()
    driver = browser()
    loads = []
    try:
        for _ in range(times):
            driver.get("about:blank")
            started = time.monotonic()
            driver.get(uri)  # returns once the page has loaded
            wall = time.monotonic() - started
            timing = driver.execute_script(
                "var n = performance.getEntriesByType('navigation')[0];"
                "var p = performance.getEntriesByName('first-contentful-paint')[0];"
                "return [n.domContentLoadedEventEnd, n.loadEventEnd, p ? p.startTime : -1,"
                " document.links.length, document.getElementsByTagName('span').length];")
            loads.append(timing[1] / 1000)
            print(f"load {timing[1] / 1000:.3f} s (DOM ready {timing[0] / 1000:.3f} s, first paint "
                  f"{timing[2] / 1000:.3f} s; {timing[3]} links, {timing[4]} lines; "
                  f"get() {wall:.3f} s)")
    finally:
        driver.quit()
    print(f"median load {statistics.median(loads):.3f} s over {times} loads of {page}")


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 4 and sys.argv[1] == "names":
        names(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 3 and sys.argv[1] == "load-time":
        load_time(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 5)
    else:
        sys.exit(__doc__)
