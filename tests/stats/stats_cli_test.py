#!/usr/bin/env python3
"""quillon-cli stats against the download-site simulator of the ctest
fixture: the run's lines and summary, the list, the history, both exports
(the XML read back by a real XML parser, the HTML parsed and rendered by
headless Chromium into OUTPUT_DIR/stats-export.png) and bad arguments.

Usage: stats_cli_test.py QUILLON_CLI SERVERS_ENV SOURCE_DIR OUTPUT_DIR
"""
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

CLI, ENV, SRC, OUT = sys.argv[1:5]
sys.path.insert(0, os.path.join(SRC, "tools", "sitesim"))
import gendb  # noqa: E402
import sites  # noqa: E402

COMPANY, PRODUCT = "Quillon Demo Works", "Quillon Demo"
ODD = "Tom & Jerry's"          # a site name the exports must escape
COUNT = 6


def server_env():
    values = {}
    with open(ENV) as f:
        for line in f:
            if "=" in line:
                k, v = line.strip().split("=", 1)
                values[k] = v
    return values


def expected_cells(number):
    """The cells the run prints for statNNNN: listed, version listed,
    downloads, site rating, user rating, votes ("---" where not reported)."""
    figures = sites.stats_figures(number).get(PRODUCT)
    subset = gendb.stats_subset(number)
    if figures is None:
        values = ["NO", "", "", "", "", ""]
    else:
        values = ["YES", figures["version"], "{:,}".format(figures["downloads"]), figures["site_rating"],
                  figures["user_rating"], str(figures["votes"])]
    return [v if i == 0 or i in subset else "---" for i, v in enumerate(values)]


class StatsCli(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="quillon-stats-cli-")
        cls.home = os.path.join(cls.tmp, "data")
        os.makedirs(cls.home)
        port = server_env()["SITESIM_PORT"]
        gendb.main(["--count", str(COUNT), "--stats", "--out", cls.home, "--cli", CLI])
        # One more site, named with characters the exports must escape,
        # asking the simulator's stat0001.
        src = os.path.join(cls.tmp, "odd")
        os.makedirs(src)
        for ext, text in gendb.stats_members(1).items():
            with open(os.path.join(src, "%s.%s" % (ODD, ext)), "w", encoding="utf-8") as f:
                f.write(text)
        subprocess.run([CLI, "package", "build", "--site", ODD, "--out",
                        os.path.join(cls.home, "Sites", ODD + ".dat"), "--code-page", "CP1252", src], check=True)
        record = gendb.stats_index_record(1)
        record[1] = "<SITENAME>%s</SITENAME>" % ODD
        with open(os.path.join(cls.home, "Sites", "sites.dat"), "ab") as f:
            f.write(("\r\n" + "\r\n".join(record)).encode("cp1252"))
        with open(os.path.join(cls.home, "Prefs.ini"), "wb") as f:
            f.write(("<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
                     "<Proxy_Port>%s</Proxy_Port>\r\n<Validate_Links>N</Validate_Links>" % port).encode())
        cls.cli(["pad", "import", os.path.join(SRC, "data", "demo", "quillon-demo.xml")])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def cli(cls, args, code=0):
        r = subprocess.run([CLI, "--home", cls.home] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=300)
        if r.returncode != code:
            raise AssertionError("quillon-cli %s: exit %d, not %d\n%s%s" % (
                " ".join(args), r.returncode, code, r.stdout.decode(), r.stderr.decode()))
        return r.stdout.decode("utf-8"), r.stderr.decode("utf-8")

    def product(self):
        return ["--company", COMPANY, "--product", PRODUCT]

    def snapshot(self):
        files = {}
        for root, _, names in os.walk(self.home):
            for n in names:
                p = os.path.join(root, n)
                st = os.stat(p)
                files[p] = (st.st_size, st.st_mtime_ns)
        return files

    def test_1_run_show_history_exports(self):
        out, _ = self.cli(["stats"] + self.product() + ["--all", "--parallel", "3"])
        lines = out.splitlines()
        run_lines = sorted(l for l in lines if "\t" in l)
        expected = sorted("\t".join(["Stat%04d" % n] + expected_cells(n)) for n in range(1, COUNT + 1))
        expected = sorted(expected + ["\t".join([ODD] + expected_cells(1))])
        self.assertEqual(run_lines, expected)
        total = sum(sites.stats_figures(n).get(PRODUCT, {}).get("downloads", 0)
                    for n in list(range(1, COUNT + 1)) + [1] if 2 in gendb.stats_subset(n))
        listed = sum(1 for n in list(range(1, COUNT + 1)) + [1] if sites.stats_figures(n))
        latest = sum(1 for n in list(range(1, COUNT + 1)) + [1]
                     if sites.stats_figures(n) and 1 in gendb.stats_subset(n)
                     and sites.stats_figures(n)[PRODUCT]["version"] == "1.50")
        self.assertEqual(lines[-3:], ["Total Downloads: %d" % total,
                                      "Listed on: %d of %d sites" % (listed, COUNT + 1),
                                      "Latest version listed on: %d of %d sites" % (latest, COUNT + 1)])

        show, _ = self.cli(["stats", "show"] + self.product())
        rows = show.splitlines()
        self.assertEqual(rows[0].split("\t")[0], "Sites")
        self.assertEqual(rows[1].split("\t")[:3], ["Stat0001", "YES", ""])
        self.assertEqual(rows[-3:], lines[-3:])

        history, _ = self.cli(["stats", "history"] + self.product())
        hist = history.splitlines()
        self.assertEqual(hist[0], "date,site,listed,version_listed,downloads,site_rating,user_rating,votes")
        self.assertEqual(len(hist), 1 + COUNT + 1)
        self.assertIn('"%s"' % ODD if "," in ODD else ODD, history)

        # XML, read by a real XML parser.
        xml_path = os.path.join(self.tmp, "stats.xml")
        self.cli(["stats", "export"] + self.product() + ["--format", "xml", "--out", xml_path])
        with open(xml_path, "rb") as f:
            raw = f.read()
        self.assertTrue(raw.startswith(b'<?xml version="1.0" encoding="Windows-1252" ?>\r\n'))
        root = ET.fromstring(raw)
        self.assertEqual(root.tag, "XML_DIZ_INFO")
        self.assertEqual(root.findtext("STATS_INFO/STATS_PRODUCT"), PRODUCT)
        self.assertEqual(root.findtext("STATS_SUMMARY/Total_Downloads"), str(total))
        self.assertEqual(root.findtext("STATS_SUMMARY/Shown_Sites"), str(COUNT + 1))
        by_name = {s.findtext("Name"): s for s in root.findall("STATS/SITE")}
        self.assertIn(ODD, by_name)
        self.assertEqual(by_name["Stat0002"].findtext("Site_Rating"), "", "--- is written empty")
        self.assertEqual(by_name["Stat0001"].findtext("Number_of_Downloads"), expected_cells(1)[2])

        # HTML: parsed, then rendered by Chromium.
        html_path = os.path.join(OUT, "stats-export.html")
        os.makedirs(OUT, exist_ok=True)
        self.cli(["stats", "export"] + self.product() + ["--format", "html", "--out", html_path])
        with open(html_path, "rb") as f:
            text = f.read().decode("cp1252")
        self.assertIn("Tom &amp; Jerry&#39;s", text)
        cells = TableCells()
        cells.feed(text)
        self.assertIn(ODD, cells.cells)
        self.assertIn("Quillon Stats report for %s 1.5" % PRODUCT, text)
        render(html_path, os.path.join(OUT, "stats-export.png"))

    def test_2_bad_arguments_write_nothing(self):
        out_file = os.path.join(self.tmp, "never.xml")
        cases = [
            ["stats"] + self.product(),
            ["stats"] + self.product() + ["--all", "--sites", "Stat0001"],
            ["stats"] + self.product() + ["--sites", "NoSuchSite"],
            ["stats"] + self.product() + ["--all", "--parallel", "0"],
            ["stats", "--company", COMPANY, "--all"],
            ["stats", "--company", "Nobody", "--product", PRODUCT, "--all"],
            ["stats", "export"] + self.product() + ["--format", "pdf", "--out", out_file],
            ["stats", "export"] + self.product() + ["--format", "xml"],
            ["stats", "show"] + self.product() + ["extra"],
            ["stats", "history", "--company", COMPANY],
        ]
        for args in cases:
            with self.subTest(args=args):
                before = self.snapshot()
                _, err = self.cli(args, code=2)
                self.assertEqual(len(err.strip().splitlines()), 1, err)
                self.assertEqual(self.snapshot(), before)
                self.assertFalse(os.path.exists(out_file))


class TableCells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.cells, self._in = [], False

    def handle_starttag(self, tag, attrs):
        if tag == "td":
            self._in = True
            self.cells.append("")

    def handle_endtag(self, tag):
        if tag == "td":
            self._in = False

    def handle_data(self, data):
        if self._in:
            self.cells[-1] += data


def render(html_path, png_path):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("chromium is not installed: no picture")
        return
    if os.path.exists(png_path):
        os.remove(png_path)
    with tempfile.TemporaryDirectory(prefix="quillon-chromium-") as profile:
        r = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                            "--disable-background-networking", "--no-first-run", "--hide-scrollbars",
                            "--user-data-dir=" + profile, "--screenshot=" + png_path,
                            "--window-size=1200,900", "file://" + os.path.abspath(html_path)],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=180,
                           env=dict(os.environ, HOME=profile))
    if r.returncode != 0 or not os.path.exists(png_path) or os.path.getsize(png_path) < 2000:
        raise AssertionError("chromium did not render the export: " + r.stdout.decode(errors="replace")[-2000:])
    print("rendered", png_path)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
