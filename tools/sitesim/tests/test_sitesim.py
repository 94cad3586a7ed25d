"""Tests of the download-site simulator: what its sites answer, what it
records, and its faults."""
import base64
import hashlib
import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from simclient import SIM_DIR, Client, RunningSimulator, form_inputs, token_of

import pngimage

PAD = (b'<?xml version="1.0" encoding="Windows-1252" ?>\r\n<XML_DIZ_INFO>\r\n<Program_Info>\r\n'
       b"<Program_Name>Tidy Notes</Program_Name>\r\n<Program_Version>2.1</Program_Version>\r\n"
       b"<Program_Type>Shareware</Program_Type>\r\n<Company_Name>Caf\xe9 Soft</Company_Name>\r\n"
       b"</Program_Info>\r\n</XML_DIZ_INFO>\r\n")

TEST_SITES = [
    {"key": "strict", "title": "Strict Site", "login": {"ann": "secret"}, "categories": ["10", "20"],
     "check_category": True, "accepts": "freeware"},
]


class SimulatorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = RunningSimulator(TEST_SITES, generate=2)

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def setUp(self):
        self.assertEqual(self.sim.control("POST", "reset")[0], 200)

    def open_form(self, client, path="/submit.php"):
        page = client.get(path)
        self.assertEqual(page.status, 200, page.text)
        token = token_of(page.text)
        self.assertTrue(token)
        return page, token

    def login(self, client, login="anyone", password="pw", field="login"):
        _, token = self.open_form(client, "/login.php")
        return client.post_form("/login.php", [("token", token), (field, login), ("password", password)])

    # --- form posts -----------------------------------------------------------

    def test_form_submission_by_host_redirects_and_records_the_fields(self):
        c = Client(self.sim, "freewareharbor")
        page, token = self.open_form(c)
        self.assertIn('<form action="/submit.php" method="post">', page.text)
        self.assertIn("PHPSESSID", c.cookies)
        fields = [("token", token), ("name", "Tidy Notes"), ("version", "2.1"), ("type", "Shareware"),
                  ("email", "me@example.test"), ("category", "101"), ("os", "Win95"), ("os", "WinXP"),
                  ("description", "Caf\xe9 & notes = 100%")]
        answer = c.post_form("/submit.php", fields)
        self.assertEqual(answer.status, 302)
        self.assertEqual(answer.headers["Location"], "http://www.freewareharbor.test/thanks.php?id=1")
        thanks = c.get("/thanks.php?id=1")
        self.assertIn("Thank you for your submission", thanks.text)
        self.assertIn("Tidy Notes 2.1", thanks.text)

        records = self.sim.requests("freewareharbor")
        self.assertEqual([(r["method"], r["page"]) for r in records],
                         [("GET", "submit_form"), ("POST", "submit"), ("GET", "thanks")])
        post = records[1]
        self.assertEqual(post["fields"], [list(f) for f in fields])
        self.assertEqual(post["target"], "http://www.freewareharbor.test/submit.php")
        self.assertEqual(post["cookies"], {"PHPSESSID": c.cookies["PHPSESSID"]})
        body = base64.b64decode(post["body_b64"])
        self.assertIn(b"description=Caf%E9+%26+notes+%3D+100%25", body)
        self.assertEqual(post["body_size"], len(body))

    def test_a_site_is_the_same_by_path_prefix(self):
        c = Client(self.sim, "freewareharbor", by_host=False)
        page, token = self.open_form(c)
        self.assertIn('<form action="/freewareharbor/submit.php"', page.text)
        answer = c.post_form("/submit.php", [("token", token), ("name", "A"), ("version", "1"), ("email", "e@x.test")])
        self.assertEqual(answer.status, 302)
        self.assertEqual(answer.headers["Location"],
                         "http://127.0.0.1:%d/freewareharbor/thanks.php?id=1" % self.sim.port)
        self.assertEqual(self.sim.requests("freewareharbor")[-1]["path"], "/submit.php")

    def test_form_refusals(self):
        cases = [
            # (description, drop the cookie, token, fields, expected text)
            ("no session", True, None, [("name", "A"), ("version", "1"), ("email", "e")], "Your session has expired"),
            ("wrong token", False, "bad", [("name", "A"), ("version", "1"), ("email", "e")], "Invalid form token"),
            ("missing field", False, None, [("name", "A"), ("version", "1"), ("email", " ")],
             "Please fill in the field email"),
        ]
        for what, drop_cookie, token, fields, expected in cases:
            with self.subTest(what):
                c = Client(self.sim, "freewareharbor")
                _, good = self.open_form(c)
                if drop_cookie:
                    c.cookies.clear()
                answer = c.post_form("/submit.php", [("token", token or good)] + fields)
                self.assertEqual(answer.status, 200)
                self.assertIn(expected, answer.text)
        self.assertEqual(self.sim.control("GET", "submissions?site=freewareharbor")[1]["submissions"], [])

    def test_a_site_that_checks_the_referer(self):
        c = Client(self.sim, "utilityvault")
        fields = [("name", "Tidy Notes"), ("version", "2.1"), ("email", "e@x.test"), ("password", "pw")]
        _, token = self.open_form(c)
        refused = c.post_form("/submit.php", [("token", token)] + fields,
                              headers={"Referer": "http://elsewhere.test/submit.php"})
        self.assertIn("Please submit from our submission page", refused.text)
        accepted = c.post_form("/submit.php", [("token", token)] + fields,
                               headers={"Referer": "http://www.utilityvault.test/submit.php"})
        self.assertEqual(accepted.status, 302)

    def test_accounts_categories_and_program_types(self):
        c = Client(self.sim, "strict")
        self.assertIn("Please log in first", c.get("/submit.php").text)
        self.assertIn("Wrong login or password", self.login(c, "ann", "wrong").text)
        self.assertIn("Wrong login or password", self.login(c, "bob", "secret").text)
        ok = self.login(c, "ann", "secret")
        self.assertEqual(ok.status, 302)
        self.assertEqual(ok.headers["Location"], "http://www.strict.test/members.php")
        self.assertIn("Welcome back, ann", c.get("/members.php").text)
        page, token = self.open_form(c)
        self.assertIn('<select name="category"><option value="10">', page.text)
        base = [("token", token), ("name", "Tidy"), ("version", "1"), ("email", "e@x.test")]
        self.assertIn("Please choose a category",
                      c.post_form("/submit.php", base + [("category", "30"), ("type", "Freeware")]).text)
        self.assertIn("Only freeware is accepted",
                      c.post_form("/submit.php", base + [("category", "20"), ("type", "Shareware")]).text)
        self.assertEqual(c.post_form("/submit.php", base + [("category", "20"), ("type", "Freeware")]).status, 302)
        subs = self.sim.control("GET", "submissions?site=strict")[1]["submissions"]
        self.assertEqual([(s["name"], s["login"], s["category"]) for s in subs], [("Tidy", "ann", "20")])

    def test_an_account_awaiting_activation(self):
        c = Client(self.sim, "gamedepot")
        answer = self.login(c, "me@example.test", "pw", field="email")
        self.assertEqual(answer.status, 302)
        self.assertIn("Your account is awaiting activation", c.get("/members.php").text)
        self.assertIn("awaiting activation", c.get("/submit.php").text)

    # --- uploads --------------------------------------------------------------

    def upload_session(self):
        c = Client(self.sim, "sharespot")
        self.assertEqual(self.login(c).status, 302)
        page, token = self.open_form(c)
        self.assertIn('enctype="multipart/form-data"', page.text)
        return c, token

    def test_upload_with_confirmation_form(self):
        c, token = self.upload_session()
        answer = c.post_multipart("/submit.php", [("token", token), ("pad", "/home/me/Tidy Notes/pad.xml", PAD),
                                                  ("category", "utils"), ("shot", "", b"")])
        self.assertIn("Please confirm your submission", answer.text)
        # The confirmation form is plain enough for a form reader that ends
        # values at the first blank.
        action, inputs = form_inputs(answer.text)
        self.assertEqual(action, "/confirm.php")
        self.assertEqual([n for n, _ in inputs], ["token", "upload_id", "confirm"])
        self.assertTrue(all(" " not in v and v for _, v in inputs))
        done = c.post_form(action, inputs)
        self.assertEqual(done.status, 302)
        self.assertIn("Tidy Notes 2.1", c.get("/thanks.php?id=1").text)

        upload = [r for r in self.sim.requests("sharespot") if r["page"] == "submit" and r["method"] == "POST"][0]
        self.assertEqual(upload["multipart_problems"], [])
        self.assertEqual(upload["fields"], [["token", token], ["category", "utils"]])
        self.assertEqual([(f["name"], f["filename"], f["size"]) for f in upload["files"]],
                         [("pad", "/home/me/Tidy Notes/pad.xml", len(PAD)), ("shot", "", 0)])
        self.assertEqual(base64.b64decode(upload["files"][0]["data_b64"]), PAD)
        self.assertEqual(upload["files"][0]["sha256"], hashlib.sha256(PAD).hexdigest())
        self.assertEqual(upload["files"][0]["content_type"], "application/octet-stream")
        subs = self.sim.control("GET", "submissions?site=sharespot")[1]["submissions"]
        self.assertEqual([(s["name"], s["version"], s["pad_sha256"]) for s in subs],
                         [("Tidy Notes", "2.1", hashlib.sha256(PAD).hexdigest())])
        # A confirmation is good once.
        self.assertIn("Submission rejected", c.post_form(action, inputs).text)

    def test_upload_without_a_pad_file_is_refused(self):
        c, token = self.upload_session()
        answer = c.post_multipart("/submit.php", [("token", token), ("pad", "", b""), ("category", "utils")])
        self.assertIn("The PAD file is missing", answer.text)

    def test_multipart_layout_problems_are_recorded(self):
        c, token = self.upload_session()
        delim = b"-----------------------------999"
        body = (delim + b'\r\nContent-Disposition: form-data; name="token"\r\n\r\n' + token.encode() +
                b"\r\n" + delim + b"--")   # no CR LF before the first delimiter nor after the last
        c.request("POST", "/submit.php", body=body, content_type="multipart/form-data; boundary=" + delim[2:].decode())
        rec = self.sim.requests("sharespot")[-1]
        self.assertEqual(rec["multipart_problems"],
                         ["the body does not start with CR LF, the delimiter and CR LF",
                          "the body does not end with CR LF, the delimiter, -- and CR LF",
                          "text before the first delimiter"])

    # --- listing --------------------------------------------------------------

    def test_listing_search_and_accepted_submissions(self):
        c = Client(self.sim, "utilityvault")
        found = c.get("/search.php?q=quillon+demo")
        self.assertIn("Results for your search", found.text)
        # The other edition comes first, as on real sites.
        self.assertLess(found.text.index("Quillon Demo Pro 3.0<"), found.text.index("Quillon Demo 1.5<"))
        self.assertIn("No programs found", c.get("/search.php?q=Tidy").text)
        _, token = self.open_form(c)
        c.post_form("/submit.php", [("token", token), ("name", "Tidy Notes"), ("version", "2.1"),
                                    ("email", "e@x.test"), ("password", "pw")],
                    headers={"Referer": "http://www.utilityvault.test/submit.php"})
        self.assertIn("Tidy Notes 2.1<", c.get("/search.php?q=tidy").text)
        self.sim.control("POST", "site?site=utilityvault", {"listing": [["Tidy Notes", "2.0"]]})
        self.assertIn("Tidy Notes 2.0<", c.get("/search.php?q=tidy").text)
        self.sim.control("POST", "reset?site=utilityvault")
        self.assertIn("No programs found", c.get("/search.php?q=Tidy").text)

    # --- CAPTCHA --------------------------------------------------------------

    def test_captcha_codes_per_session(self):
        a, b = Client(self.sim, "pixelsoft"), Client(self.sim, "pixelsoft")
        page, token_a = self.open_form(a)
        self.assertIn('<img src="/captcha.png"', page.text)
        _, token_b = self.open_form(b)
        pic_a, pic_b = a.get("/captcha.png"), b.get("/captcha.png")
        self.assertEqual(pic_a.headers["Content-Type"], "image/png")
        codes = self.sim.control("GET", "captcha?site=pixelsoft")[1]["codes"]
        self.assertEqual(pngimage.read_captcha(pic_a.body), codes[a.cookies["PHPSESSID"]])
        self.assertEqual(pngimage.read_captcha(pic_b.body), codes[b.cookies["PHPSESSID"]])
        fields = [("name", "Tidy"), ("version", "1"), ("email", "e@x.test")]
        code_a = codes[a.cookies["PHPSESSID"]]
        # b answers with a's code: refused, and b's code is used up.
        if code_a != codes[b.cookies["PHPSESSID"]]:
            self.assertIn("Wrong code", b.post_form("/submit.php", [("token", token_b), ("code", code_a)] + fields).text)
            b.get("/captcha.png")
        self.assertEqual(a.post_form("/submit.php", [("token", token_a), ("code", code_a.lower())] + fields).status, 302)
        # The same code again: used up.
        self.assertIn("Wrong code", a.post_form("/submit.php", [("token", token_a), ("code", code_a)] + fields).text)

    # --- faults ---------------------------------------------------------------

    def submit_anything(self, key, timeout=10):
        c = Client(self.sim, key, timeout=timeout)
        _, token = self.open_form(c)
        return c, [("token", token), ("name", "A"), ("version", "1"), ("email", "e@x.test")]

    def test_server_error_with_reason_phrase(self):
        c, fields = self.submit_anything("downloadplanet")
        answer = c.post_form("/submit.php", fields)
        self.assertEqual((answer.status, answer.reason), (500, "Database Unavailable"))

    def test_empty_answer(self):
        c, fields = self.submit_anything("nulldownloads")
        answer = c.post_form("/submit.php", fields)
        self.assertEqual((answer.status, answer.body, answer.headers["Content-Length"]), (200, b"", "0"))

    def test_dropped_connections(self):
        c, fields = self.submit_anything("lostpacket")
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            c.post_form("/submit.php", fields)
        self.sim.control("POST", "site?site=lostpacket", {"faults": [{"at": "submit", "kind": "drop_mid"}]})
        with self.assertRaises(http.client.IncompleteRead):
            c.post_form("/submit.php", fields)
        # The failed exchanges were recorded all the same.
        self.assertEqual([r["page"] for r in self.sim.requests("lostpacket")], ["submit_form", "submit", "submit"])

    def test_slow_answers(self):
        self.sim.control("POST", "site?site=snailsoft",
                         {"faults": [{"at": "submit_form", "kind": "slow", "delay_ms": 200, "times": 1},
                                     {"at": "submit_form", "kind": "slow", "delay_ms": 60000}]})
        c = Client(self.sim, "snailsoft")
        self.assertIn("Submit your program", c.get("/submit.php").text)   # late but whole
        impatient = Client(self.sim, "snailsoft", timeout=0.3)
        with self.assertRaises(socket.timeout):
            impatient.get("/submit.php")
        # The simulator is free for other clients meanwhile.
        self.assertIn("Submit your program", Client(self.sim, "freewareharbor").get("/submit.php").text)

    def test_a_fault_limited_to_its_first_hits(self):
        self.sim.control("POST", "site?site=freewareharbor",
                         {"faults": [{"at": "*", "kind": "status", "status": 503, "reason": "Busy", "times": 2}]})
        c = Client(self.sim, "freewareharbor")
        self.assertEqual([c.get("/").status for _ in range(3)], [503, 503, 200])

    def test_unknown_hosts_sites_and_settings(self):
        self.assertEqual(Client(self.sim, "nosuchsite").get("/").status, 502)
        self.assertEqual(Client(self.sim, "nosuchsite", by_host=False).get("/").status, 404)
        self.assertEqual(Client(self.sim, "freewareharbor").get("/nothing.php").status, 404)
        self.assertEqual(Client(self.sim, "freewareharbor").get("/login.php").status, 404)  # no accounts there
        self.assertEqual(self.sim.control("GET", "requests?site=nosuchsite")[0], 400)
        status, _ = self.sim.control("POST", "site?site=freewareharbor", {"faults": [{"at": "nowhere", "kind": "drop"}]})
        self.assertEqual(status, 400)
        status, _ = self.sim.control("POST", "site?site=freewareharbor", {"colour": "red"})
        self.assertEqual(status, 400)
        # Proxy requests for other hosts are answered here, never forwarded.
        self.assertEqual(self.sim.requests()[0]["host"], "www.nosuchsite.test")

    def test_requests_since_and_reset_of_one_site(self):
        Client(self.sim, "freewareharbor").get("/")
        last = self.sim.control("GET", "requests")[1]["last"]
        Client(self.sim, "sharespot").get("/")
        Client(self.sim, "freewareharbor").get("/search.php?q=x")
        self.assertEqual([(r["site"], r["query"]) for r in self.sim.requests(since=last)],
                         [("sharespot", []), ("freewareharbor", [["q", "x"]])])
        self.sim.control("POST", "reset?site=freewareharbor")
        self.assertEqual([r["site"] for r in self.sim.requests()], ["sharespot"])

    def test_generated_sites_take_four_requests_without_redirects(self):
        c = Client(self.sim, "sim0002")
        _, token = self.open_form(c, "/login.php")
        self.assertIn("Welcome back, bench",
                      c.post_form("/login.php", [("token", token), ("login", "bench"), ("password", "pw")]).text)
        _, token = self.open_form(c)
        done = c.post_form("/submit.php", [("token", token), ("name", "Tidy"), ("version", "1")])
        self.assertEqual(done.status, 200)
        self.assertIn("Thank you for your submission", done.text)
        self.assertEqual(len(self.sim.requests("sim0002")), 4)

    # --- lost-password forms --------------------------------------------------

    def test_lost_password_forms(self):
        # (site, fields sent, text of the answer)
        cases = [
            ("gamedepot", [("email", "Author@Quillon.test")], "Your account details have been sent to"),
            ("gamedepot", [("email", "anyone@known.test")], "Your account details have been sent to"),
            ("gamedepot", [("email", "stranger@else.test")], "No account uses the address"),
            ("sharespot", [("email", "info@quillon.test"), ("login", "Author")],
             "Your account details have been sent to"),
            ("sharespot", [("email", "info@quillon.test"), ("login", "other")],
             "No account matches this address and login"),
            ("utilityvault", [("email", "support@quillon.test")],
             "UserName: support@quillon.test<br>\nPassword: vault-secret-1"),
            ("utilityvault", [("email", "x@else.test")], "No account uses the address"),
        ]
        for key, fields, expected in cases:
            with self.subTest(site=key, fields=fields):
                c = Client(self.sim, key)
                form = c.get("/lost.php")
                self.assertEqual(form.status, 200)
                self.assertIn('name="email"', form.text)
                self.assertEqual('name="login"' in form.text, key == "sharespot")
                token = token_of(form.text)
                # GameDepot's form carries a token that must come back.
                self.assertEqual(bool(token), key == "gamedepot")
                sent = ([("token", token)] if token else []) + fields
                self.assertIn(expected, c.post_form("/lost.php", sent).text)
                self.assertEqual(self.sim.requests(key)[-1]["fields"], [list(f) for f in sent])

    def test_lost_password_token_and_sites_without_a_form(self):
        c = Client(self.sim, "gamedepot")
        c.get("/lost.php")
        self.assertIn("Invalid form token", c.post_form("/lost.php", [("email", "author@quillon.test")]).text)
        self.assertIn("Your session has expired",
                      Client(self.sim, "gamedepot").post_form("/lost.php", [("email", "author@quillon.test")]).text)
        for key in ("freewareharbor", "sim0001"):
            self.assertEqual(Client(self.sim, key).get("/lost.php").status, 404)
            self.assertEqual(Client(self.sim, key).post_form("/lost.php", [("email", "a@b.test")]).status, 404)
        status, _ = self.sim.control("POST", "site?site=freewareharbor", {"lost_password": {"kind": "nope"}})
        self.assertNotEqual(status, 200)


class CommandLineTest(unittest.TestCase):
    def test_port_file_record_file_generated_sites_and_delay(self):
        with tempfile.TemporaryDirectory() as tmp:
            port_file, record = os.path.join(tmp, "port"), os.path.join(tmp, "requests.jsonl")
            proc = subprocess.Popen([sys.executable, "-B", os.path.join(SIM_DIR, "sitesim.py"), "--no-demo",
                                     "--generate", "2", "--delay-ms", "5", "--port-file", port_file,
                                     "--record", record], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                for _ in range(200):
                    if os.path.exists(port_file):
                        break
                    time.sleep(0.05)
                with open(port_file) as f:
                    port = int(f.read())
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                conn.request("GET", "/_sim/sites")
                keys = [s["key"] for s in json.loads(conn.getresponse().read())]
                self.assertEqual(keys, ["sim0001", "sim0002"])
                conn.request("GET", "http://sim0001.test/login.php")
                self.assertIn(b"Member login", conn.getresponse().read())
                conn.request("POST", "/sim0002/login.php", body="login=x&password=y",
                             headers={"Content-Type": "application/x-www-form-urlencoded"})
                self.assertIn(b"Your session has expired", conn.getresponse().read())
                conn.request("GET", "/_sim/requests")
                served = json.loads(conn.getresponse().read())["requests"]
                conn.close()
                with open(record) as f:
                    recorded = [json.loads(line) for line in f]
                self.assertEqual(recorded, served)
                self.assertEqual([(r["site"], r["fields"]) for r in recorded],
                                 [("sim0001", []), ("sim0002", [["login", "x"], ["password", "y"]])])
            finally:
                proc.terminate()
                proc.wait(10)
                proc.stderr.close()

    def test_a_bad_configuration_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            config = os.path.join(tmp, "sites.json")
            with open(config, "w") as f:
                json.dump({"sites": [{"key": "Bad Key"}]}, f)
            done = subprocess.run([sys.executable, "-B", os.path.join(SIM_DIR, "sitesim.py"), "--config", config],
                                  capture_output=True, timeout=30)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn(b"key", done.stderr)


class PngTest(unittest.TestCase):
    def test_round_trip_and_damage(self):
        rows = [bytes((x * 16 + y) % 256 for x in range(7)) for y in range(3)]
        data = pngimage.encode_grey(7, 3, rows)
        self.assertEqual(pngimage.decode_grey(data), (7, 3, rows))
        damaged = bytearray(data)
        damaged[40] ^= 0xFF
        with self.assertRaises(ValueError):
            pngimage.decode_grey(bytes(damaged))
        with self.assertRaises(ValueError):
            pngimage.encode_grey(7, 2, rows)

    def test_every_letter_reads_back(self):
        shapes = [tuple(g) for g in pngimage.FONT.values()]
        self.assertEqual(len(set(shapes)), len(shapes))
        self.assertEqual(set(pngimage.FONT), set(pngimage.ALPHABET))
        for start in range(0, len(pngimage.ALPHABET), 5):
            code = pngimage.ALPHABET[start:start + 5]
            self.assertEqual(pngimage.read_captcha(pngimage.captcha_png(code)), code)


if __name__ == "__main__":
    unittest.main()


class DemoScriptsTest(unittest.TestCase):
    """The demo site database's scripts, played against the demo sites."""

    @classmethod
    def setUpClass(cls):
        cls.sim = RunningSimulator()
        cls.tmp = tempfile.TemporaryDirectory()
        cls.pad = os.path.join(cls.tmp.name, "Tidy Notes.xml")
        with open(cls.pad, "wb") as f:
            f.write(PAD.replace(b"Tidy Notes", b"Quillon Demo").replace(b"2.1", b"1.5"))

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()
        cls.tmp.cleanup()

    def product(self, version):
        return {"ProgramName": "Quillon Demo", "ProgramVersion": version, "ProgramType": "Shareware",
                "ContactEmail": "author@quillon.test", "InfoURL": "http://www.quillon.test/",
                "DownloadHTTP": "http://www.quillon.test/demo.zip", "PADURL": "http://www.quillon.test/pad.xml",
                "OSSupport": "WinXP,Linux", "Desc450": "Keeps notes tidy.", "SiteLogin": "author",
                "SitePassword": "pw", "Category": "101", "PADPath": self.pad, "Captcha": ""}

    def test_every_demo_site_ends_with_its_word(self):
        import scriptwalk
        self.sim.control("POST", "reset")
        expected = {
            "FreewareHarbor": "Done", "ShareSpot": "Done", "UtilityVault": "Exists", "GameDepot": "Pending",
            "ProgrammiItalia": "Failed", "DownloadPlanet": "Error: Database Unavailable", "SnailSoft": "Timeout",
            "PixelSoft": "Done", "NullDownloads": "Error: Error connecting to host.",
            "LostPacket": "Error: Error connecting to host.",
        }
        self.assertEqual(sorted(expected), sorted(scriptwalk.index_records()))
        walker = scriptwalk.Walker(self.sim.port, self.product("1.5"))
        got = {site: walker.run_site(site) for site in expected}
        self.assertEqual(got, expected)
        # What the sites took: the PAD file's bytes at ShareSpot, the fields
        # at FreewareHarbor.
        with open(self.pad, "rb") as f:
            pad = f.read()
        shared = self.sim.control("GET", "submissions?site=sharespot")[1]["submissions"]
        self.assertEqual([(s["name"], s["pad_sha256"], s["login"]) for s in shared],
                         [("Quillon Demo", hashlib.sha256(pad).hexdigest(), "author")])
        post = [r for r in self.sim.requests("freewareharbor") if r["method"] == "POST"][0]
        self.assertEqual([n for n, _ in post["fields"]],
                         ["token", "name", "version", "type", "email", "url", "download", "pad_url", "os",
                          "category", "description", "send"])
        self.assertEqual(dict(post["fields"])["os"], "WinXP,Linux")

    def test_an_older_listed_version_is_submitted(self):
        import scriptwalk
        self.sim.control("POST", "reset")
        walker = scriptwalk.Walker(self.sim.port, self.product("1.6"))
        self.assertEqual(walker.run_site("UtilityVault"), "Done")
        listing = self.sim.control("GET", "submissions?site=utilityvault")[1]["listing"]
        self.assertIn(["Quillon Demo", "1.6"], listing)


class GeneratedDatabaseTest(unittest.TestCase):
    def test_generated_scripts_drive_the_generated_sites(self):
        import gendb
        import scriptwalk
        sim = RunningSimulator(generate=3, demo=False)
        try:
            with tempfile.TemporaryDirectory() as data:
                self.assertEqual(gendb.main(["--count", "3", "--out", data]), 0)
                index = os.path.join(data, "Sites", "sites.dat")
                with open(index, "rb") as f:
                    raw = f.read()
                self.assertEqual(raw.count(b"<SITE>\r\n"), 3)
                self.assertFalse(raw.endswith(b"\n"))
                self.assertNotIn(b"\n", raw.replace(b"\r\n", b""))
                walker = scriptwalk.Walker(sim.port, {"ProgramName": "Tidy Notes", "ProgramVersion": "2.1",
                                                      "SiteLogin": "bench", "SitePassword": "pw"},
                                           sources=os.path.join(data, "sites-src"), index=index)
                self.assertEqual([walker.run_site("Sim%04d" % n) for n in (1, 2, 3)], ["Done"] * 3)
                # Four requests per site, as the benchmark counts them.
                self.assertEqual([len(sim.requests("sim%04d" % n)) for n in (1, 2, 3)], [4, 4, 4])
        finally:
            sim.stop()

    @unittest.skipUnless(os.environ.get("QUILLON_CLI"), "needs QUILLON_CLI (set by ctest)")
    def test_packages_built_by_the_program_read_back(self):
        import gendb
        cli = os.environ["QUILLON_CLI"]
        with tempfile.TemporaryDirectory() as data:
            gendb.main(["--count", "2", "--out", data, "--cli", cli])
            self.assertEqual(sorted(os.listdir(os.path.join(data, "Sites"))), ["Sim0001.dat", "Sim0002.dat", "sites.dat"])
            for ext in ("sub", "3"):
                shown = subprocess.run([cli, "package", "cat", os.path.join(data, "Sites", "Sim0002.dat"), ext,
                                        "--key", gendb.DEFAULT_KEY], capture_output=True, check=True, timeout=30)
                # The builder drops the empty line a page ends with (it is never read).
                self.assertEqual(shown.stdout.decode("utf-8").rstrip("\n"), gendb.site_members(2)[ext].rstrip("\n"))

    @unittest.skipUnless(os.environ.get("QUILLON_CLI"), "needs QUILLON_CLI (set by ctest)")
    def test_category_lists_make_start_up_read_every_list_and_every_third_package_whole(self):
        import gendb
        cli = os.environ["QUILLON_CLI"]
        with tempfile.TemporaryDirectory() as data:
            gendb.main(["--count", "4", "--out", data, "--cli", cli, "--categories"])
            with open(os.path.join(data, "Sites", "sites.dat"), "rb") as f:
                records = f.read().decode("ascii").split("<SITE>")[1:]
            self.assertEqual(["<CATEGORIES>YES</CATEGORIES>" in r for r in records], [True] * 4)
            self.assertEqual(["<LinkRequired>YES</LinkRequired>" in r for r in records], [True, False, False, True])
            listed = subprocess.run([cli, "--home", data, "sites", "list"], capture_output=True, check=True,
                                    timeout=30)
            rows = [line.split("\t") for line in listed.stdout.decode("utf-8").splitlines()]
            self.assertEqual([(r[0], r[3]) for r in rows], [("Sim%04d" % n, "YES") for n in range(1, 5)])
            self.assertNotIn("refused", listed.stderr.decode("utf-8"))
            for ext in ("cat", "ca0"):
                shown = subprocess.run([cli, "--home", data, "sites", "member", "Sim0002", ext],
                                       capture_output=True, check=True, timeout=30)
                self.assertEqual(shown.stdout.decode("utf-8").splitlines(),
                                 gendb.category_members(2)[ext].splitlines())
