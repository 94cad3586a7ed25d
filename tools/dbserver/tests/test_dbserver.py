"""Tests of the site database server: what `build` makes of plain-text
sources, and what `serve` answers to good and bad requests."""
import base64
import http.client
import io
import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import zipfile

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dbserver.py")
SITESIM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sitesim", "sitesim.py")
CLI = os.environ.get("QUILLON_CLI", "quillon-cli")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


class DbServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        root = cls.tmp.name
        src = os.path.join(root, "src")
        write(os.path.join(src, "version.inf"), "1.900 (test)\n")
        write(os.path.join(src, "Alpha", "index.txt"),
              "<SITE>\n<SITENAME>Alpha</SITENAME>\n<UPDATE>2</UPDATE>\n</SITE>\n\n")
        write(os.path.join(src, "Alpha", "Alpha.sub"), "Alpha\n\n\nHTTP\nwww.alpha.test\n/\nGET\nOpening\n@\n")
        write(os.path.join(src, "Alpha", "Alpha.cat"), "Tools\n1\n")
        write(os.path.join(src, "Bare", "index.txt"),
              "<SITE>\n<SITENAME>Bare</SITENAME>\n<UPDATE>0</UPDATE>\n</SITE>\n")
        cls.db = os.path.join(root, "www", "main")
        result = subprocess.run([sys.executable, SERVER, "build", "--sources", src, "--out", cls.db, "--cli", CLI],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(result.stdout + result.stderr)
        write(os.path.join(root, "accounts.txt"), "# accounts\nann:s3cret & key\n")
        port_file = os.path.join(root, "port")
        cls.proc = subprocess.Popen([sys.executable, SERVER, "serve", "--root", os.path.join(root, "www"),
                                     "--accounts", os.path.join(root, "accounts.txt"), "--port-file", port_file],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port = ""
        for _ in range(200):
            if os.path.exists(port_file):
                with open(port_file) as f:
                    port = f.read().strip()
            if port:
                break
            time.sleep(0.05)
        cls.port = int(port)

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait()
        cls.tmp.cleanup()

    def ask(self, site, path="/main/getdbfile.php", user="ann", key="s3cret & key", method="POST"):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        body = urllib.parse.urlencode({"username": user, "userkey": key, "site": site})
        conn.request(method, path, body if method == "POST" else None,
                     {"Content-Type": "application/x-www-form-urlencoded"})
        answer = conn.getresponse()
        data = answer.read().decode("latin-1")
        conn.close()
        return answer.status, data

    def test_build_makes_the_zipped_index_and_a_package_per_site_with_members(self):
        with zipfile.ZipFile(os.path.join(self.db, "sites.zip")) as z:
            self.assertEqual(z.namelist(), ["sites.dat"])
            index = z.read("sites.dat").decode("cp1252")
        self.assertEqual(index, "<SITE>\r\n<SITENAME>Alpha</SITENAME>\r\n<UPDATE>2</UPDATE>\r\n</SITE>\r\n"
                                "<SITE>\r\n<SITENAME>Bare</SITENAME>\r\n<UPDATE>0</UPDATE>\r\n</SITE>")
        self.assertEqual(sorted(os.listdir(os.path.join(self.db, "packages"))), ["alpha.dat"])
        with zipfile.ZipFile(os.path.join(self.db, "packages", "alpha.dat")) as z:
            self.assertEqual(sorted(z.namelist()), ["Alpha.cat", "Alpha.sub"])

    def test_files_are_one_line_each_base64_for_archives(self):
        status, text = self.ask("version.inf")
        self.assertEqual((status, text), (200, "1.900 (test)\r\n"))
        status, text = self.ask("sites.dat")
        self.assertEqual(status, 200)
        self.assertTrue(text.endswith("\r\n") and text.count("\n") == 1)
        with open(os.path.join(self.db, "sites.zip"), "rb") as f:
            self.assertEqual(base64.b64decode(text), f.read())
        status, text = self.ask("alpha.dat")
        self.assertEqual(status, 200)
        zipfile.ZipFile(io.BytesIO(base64.b64decode(text))).testzip()

    def test_bad_requests_are_refused(self):
        cases = [
            ({"site": "version.inf", "key": "wrong"}, 403),
            ({"site": "version.inf", "user": ""}, 403),
            ({"site": "missing.dat"}, 404),
            ({"site": "../accounts.txt"}, 404),
            ({"site": "../../accounts.dat"}, 404),
            ({"site": "sites.dat", "path": "/nope/getdbfile.php"}, 404),
            ({"site": "sites.dat", "path": "/../getdbfile.php"}, 404),
            ({"site": "sites.dat", "path": "/main/other.php"}, 404),
            ({"site": "sites.dat", "method": "GET"}, 405),
        ]
        for args, status in cases:
            with self.subTest(**args):
                self.assertEqual(self.ask(**args)[0], status)


    def test_front_page_names_the_newest_version(self):
        for path, status, text in [("/main/", 200, "Newest program version: 1.900 (test)"),
                                   ("/", 200, "not published here"),
                                   ("/nope/", 405, "USE POST")]:
            with self.subTest(path=path):
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
                conn.request("GET", path)
                answer = conn.getresponse()
                self.assertEqual(answer.status, status)
                self.assertIn(text, answer.read().decode("latin-1"))
                conn.close()

    def test_the_simulator_relays_a_routed_host_to_the_server(self):
        # The demo's setting: the simulator is the HTTP proxy, and the
        # database server is reached through it by a host name of its own.
        port_file = os.path.join(self.tmp.name, "sim.port")
        sim = subprocess.Popen([sys.executable, SITESIM, "--no-demo", "--port-file", port_file,
                                "--route", "db.quillon.test=%d" % self.port],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            sim_port = 0
            for _ in range(200):
                if os.path.exists(port_file):
                    with open(port_file) as f:
                        sim_port = int(f.read().strip() or 0)
                if sim_port:
                    break
                time.sleep(0.05)
            self.assertTrue(sim_port, "the simulator did not start")
            body = urllib.parse.urlencode({"username": "ann", "userkey": "s3cret & key", "site": "version.inf"})
            for host, status, text in [("db.quillon.test", 200, "1.900 (test)\r\n"),
                                       ("other.example", 502, None)]:
                with self.subTest(host=host):
                    conn = http.client.HTTPConnection("127.0.0.1", sim_port, timeout=10)
                    conn.request("POST", "http://%s/main/getdbfile.php" % host, body,
                                 {"Content-Type": "application/x-www-form-urlencoded"})
                    answer = conn.getresponse()
                    data = answer.read().decode("latin-1")
                    conn.close()
                    self.assertEqual(answer.status, status)
                    if text is not None:
                        self.assertEqual(data, text)
        finally:
            sim.terminate()
            sim.wait()


if __name__ == "__main__":
    unittest.main()
