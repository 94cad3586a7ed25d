#!/usr/bin/env python3
"""Exports a representative submission report (and an error report) with
report_sample, checks that
no outside text reaches the HTML unescaped, renders the page with headless
Chromium and checks the screenshot: the expected size, not blank, and showing
the report's coloured cells (summary labels, section banners, history
headers). Exits 77 (skipped) when Chromium is not installed.

Usage: render_report.py REPORT_SAMPLE_EXE OUTPUT_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77
WIDTH, HEIGHT = 1200, 1600


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def check_html(html):
    must_not = [
        "<b>x</b>",                      # hostile site name
        "<img",                          # hostile history text
        "<i>Pro</i>",                    # markup in the product name
        "<Tools>",                       # markup in a category
        'href="javascript',              # only http(s) addresses are links
        "Secret-Pw-4711",                # the account's password
    ]
    for text in must_not:
        if text in html:
            fail("unescaped or unsafe text in the HTML: " + text)
    must = [
        "&lt;b&gt;x&lt;/b&gt;",
        "&lt;img src=x onerror=alert(1)&gt; - Error",
        "Caf\u00e9 Tool &lt;i&gt;Pro&lt;/i&gt; v2.5",
        "Category: Utilities &amp; &lt;Tools&gt;",
        'href="https://downloadplanet.example/submit?a=1&amp;b=2"',
        'href="http://utilityvault.example/"',
        "password:********",
        "SUCCESSFUL", "FAILED", "SKIPPED",
        "Result: Success", "Result: Failure", "Result: Skipped",
        "Submission Report was created 13 Dec 2026  01:02:03",
    ]
    for text in must:
        if text not in html:
            fail("missing from the HTML: " + text)


def read_png(path):
    """Width, height and rows of (r, g, b) tuples of an 8-bit RGB/RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG file: " + path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None:
        fail("PNG without header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        fail("unexpected PNG format: depth %d colour %d interlace %d" % (depth, colour, interlace))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                fail("bad PNG filter %d" % kind)
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, bpp)])
        previous = line
    return width, height, rows


def check_error_html(html):
    for text in ("<b>x</b>", "<img", "javascript:", "<i>Pro</i>"):
        if text in html:
            fail("unescaped or unsafe text in the error report: " + text)
    for text in ("&lt;img src=x onerror=alert(1)&gt;", 'href="https://downloadplanet.example/submit?a=1&amp;b=2"',
                 "Possible Reason", "Suggested Solution", "Error Report was created 13 Dec 2026  01:02:03"):
        if text not in html:
            fail("missing from the error report: " + text)


def colour_counts(path):
    width, height, rows = read_png(path)
    if (width, height) != (WIDTH, HEIGHT):
        fail("screenshot is %dx%d, not %dx%d" % (width, height, WIDTH, HEIGHT))
    counts = {}
    for row in rows:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    return counts


def check_error_png(path):
    counts = colour_counts(path)
    for name, colour in {"header cells #000000": (0, 0, 0), "rows #D5E9FF": (0xD5, 0xE9, 0xFF)}.items():
        if counts.get(colour, 0) < 2000:
            fail("the error report shows too little of the %s (%d pixels)" % (name, counts.get(colour, 0)))
    print("screenshot %s: %d colours" % (path, len(counts)))


def render(chromium, html_path, png_path):
    with tempfile.TemporaryDirectory(prefix="quillon-chromium-") as profile:
        command = [chromium, "--headless", "--no-sandbox", "--disable-gpu",
                   "--disable-background-networking", "--no-first-run",
                   "--hide-scrollbars", "--user-data-dir=" + profile,
                   "--screenshot=" + png_path, "--window-size=%d,%d" % (WIDTH, HEIGHT),
                   "file://" + os.path.abspath(html_path)]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=180, env=dict(os.environ, HOME=profile))
    if result.returncode != 0 or not os.path.exists(png_path):
        print(result.stdout.decode("utf-8", "replace")[-4000:])
        fail("chromium did not write the screenshot (exit %d)" % result.returncode)


def check_png(path):
    width, height, rows = read_png(path)
    if (width, height) != (WIDTH, HEIGHT):
        fail("screenshot is %dx%d, not %dx%d" % (width, height, WIDTH, HEIGHT))
    counts = {}
    for row in rows:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    total = width * height
    white = counts.get((255, 255, 255), 0)
    if white == total or len(counts) < 20:
        fail("screenshot is blank (%d colours)" % len(counts))
    # Solid areas the report's styles paint: summary label cells, section
    # banners, the history header cells and the grey site blocks.
    expected = {
        "summary labels #C0C0C0": (0xC0, 0xC0, 0xC0),
        "section banner #000080": (0x00, 0x00, 0x80),
        "history header #8EB3EA": (0x8E, 0xB3, 0xEA),
        "site block #CCCCCC": (0xCC, 0xCC, 0xCC),
    }
    for name, colour in expected.items():
        if counts.get(colour, 0) < 2000:
            fail("the screenshot shows too little of the %s (%d pixels)" % (name, counts.get(colour, 0)))
    print("screenshot %s: %dx%d, %d colours, %.1f%% white" %
          (path, width, height, len(counts), 100.0 * white / total))


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    sample, out_dir = sys.argv[1], sys.argv[2]
    chromium = find_chromium()
    if not chromium:
        print("SKIP: chromium is not installed (scripts/setup installs it)")
        return SKIP
    os.makedirs(out_dir, exist_ok=True)
    html_path = os.path.join(out_dir, "submission-report.html")
    png_path = os.path.join(out_dir, "submission-report.png")
    errors_html = os.path.join(out_dir, "error-report.html")
    errors_png = os.path.join(out_dir, "error-report.png")
    for stale in (html_path, png_path, errors_html, errors_png):
        if os.path.exists(stale):
            os.remove(stale)

    subprocess.run([sample, html_path, errors_html], check=True, timeout=60)
    with open(html_path, "rb") as f:
        check_html(f.read().decode("utf-8"))
    with open(errors_html, "rb") as f:
        check_error_html(f.read().decode("utf-8"))
    render(chromium, html_path, png_path)
    render(chromium, errors_html, errors_png)
    check_error_png(errors_png)
    check_png(png_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
