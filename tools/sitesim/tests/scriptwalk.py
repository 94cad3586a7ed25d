"""A small walker of site scripts for the simulator's tests: it reads the
demo site sources (data/sites-src) and the demo index, and plays a site's
pages against a running simulator the way a submission run reads them
(page layout, the page commands the demo scripts use, the outcome check,
the listing check and the CAPTCHA hand-off), so that the demo scripts and
the simulator's sites are checked against each other."""
import http.client
import os
import re
from urllib.parse import quote, urlsplit

import pngimage

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
SOURCES = os.path.join(REPO, "data", "sites-src")
INDEX = os.path.join(REPO, "data", "demo", "Sites", "sites.dat")


def member(site, ext, sources=SOURCES):
    path = os.path.join(sources, site, "%s.%s" % (site, ext))
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read().encode("cp1252").decode("latin-1").split("\n")[:-1]


def index_records(index=INDEX):
    with open(index, "rb") as f:
        text = f.read().decode("cp1252")
    records = {}
    for block in re.findall(r"<SITE>\r\n(.*?)\r\n</SITE>", text, re.S):
        fields = dict(re.findall(r"<([A-Za-z_]+)>(.*)</\1>", block))
        records[fields["SITENAME"]] = fields
    return records


def parse_page(lines):
    page = {"kind_word": lines[3], "host": lines[4], "path": lines[5], "kind": lines[6], "status": lines[7]}
    if page["kind"] == "POST":
        page["kind"] = "POSTSPECIAL"
    names, values, i = [], [], 8
    while lines[i] != "@":
        names.append(lines[i])
        i += 1
        if lines[i] == "@":
            break
        values.append(lines[i])
        i += 1
    a = i
    page.update(names=names, values=values, fail_page=int(lines[a + 2]), fail_text=lines[a + 3],
                ok_page=int(lines[a + 6]), ok_text=lines[a + 7], commands=lines[a + 9:])
    return page


def substitute(text, values):
    return re.sub(r"\|([^|]+)\|", lambda m: values.get(m.group(1), m.group(0)), text)


def working_page(answer):
    text = answer.decode("latin-1").replace("\t", " ").replace("\r", " ").replace("\n", " ")
    text = text.replace("&quot;", '"').replace("&apos;", "'").replace("&amp;", "&")
    return re.sub(r" +", " ", text)


def value_after(page, at):
    rest = page[at:]
    if rest[:1] in ('"', "'"):
        end = rest.find(rest[0], 1)
        return rest[1:end if end >= 0 else len(rest)]
    return re.split(r"[<>\"']", rest, 1)[0]


def find_version(page, text):
    low, find = page.lower(), text.lower()
    pos = 0
    while True:
        at = low.find(find, pos)
        if at < 0:
            return None
        words = value_after(page, at + len(text)).split()
        first = words[0].lower() if words else ""
        if not ("pro" in first or "elite" in first or ("lite" in first and "deluxe" in first)):
            taken = []
            for w in words:
                if re.search(r"\d", w) or re.search("build|beta|alpha", w, re.I):
                    taken.append(w)
                else:
                    break
            if taken:
                return "".join(w + " " for w in taken)
        pos = at + len(text) - 1


class Walker:
    def __init__(self, port, product, timeout=1.0, sources=SOURCES, index=INDEX):
        self.port = port
        self.sources = sources
        self.index = index
        self.values = dict(product)
        self.timeout = timeout

    def run_site(self, site):
        """The result word of a submission pass, and for a CAPTCHA site the
        word after a refresh and a submit run."""
        record = index_records(self.index)[site]
        self.cookies = {}
        self.slots = {}
        self.answer = b""
        sss = member(site, "sss", self.sources)
        listing = sss is not None and len(sss) == 4
        page_no = 150 if listing else 0
        word, page_no = self.walk(site, page_no, listing, sss, record.get("CAPTCHA") == "YES")
        if word != "CAPTCHA":
            return word
        self.walk(site, int(record["CAPTCHA_REFRESH"]), False, None, False)
        self.values["Captcha"] = pngimage.read_captcha(self.answer)
        return self.walk(site, int(record["CAPTCHA_SUBMIT"]), False, None, False)[0]

    def walk(self, site, page_no, listing, sss, captcha):
        ref = member(site, "ref", self.sources) or []
        while page_no >= 0:
            page = parse_page(member(site, "sub" if page_no == 0 else str(page_no), self.sources))
            names, values = list(page["names"]), list(page["values"])
            action = None
            commands_ok = True
            if page["commands"]:
                commands_ok, names, values, action = self.commands(page["commands"], names, values)
            self.values.update({"Custom%d" % n: v for n, v in self.slots.items()})
            if not commands_ok:
                page_no = page["fail_page"]
            else:
                path = substitute(page["path"], self.values) + (("/" + action.lstrip("/")) if action else "")
                referer = None
                for i in range(0, len(ref) - 1, 2):
                    if ref[i] == str(page_no):
                        referer = ref[i + 1]
                fields = [(substitute(n, self.values), substitute(v, self.values)) for n, v in zip(names, values)]
                outcome = self.send(page["host"], path, page["kind"], fields, referer)
                if outcome in ("Timeout",) or (isinstance(outcome, tuple)):
                    return (outcome if outcome == "Timeout" else "Error: " + outcome[1]), -2
                ok_text = substitute(page["ok_text"], self.values)
                joined = re.sub(r" +", " ", self.answer.decode("latin-1").replace("\r", " ").replace("\n", ""))
                page_no = page["ok_page"] if (not ok_text or ok_text in joined) else page["fail_page"]
                if page_no == -2 and not self.answer and not listing:
                    return "Error: Error connecting to host.", -2
            if listing and page_no in (-1, -2):
                listing = False
                if page_no == -1:
                    listed = self.slots.get(1, "").strip()
                    if listed == self.values["ProgramVersion"]:
                        return "Exists", -2
                    page_no = int(sss[3])
                else:
                    page_no = int(sss[1])
                if page_no == -2:
                    return "Exists", -2
                if captcha and page_no >= 0:
                    return "CAPTCHA", -3
            if page_no == -2 and "pad file" in page["status"].lower():
                return "Done", -1
        return {-1: "Done", -2: "Failed", -3: "Pending"}.get(page_no, "None"), page_no

    def commands(self, commands, names, values):
        page = working_page(self.answer)
        ok, action = True, None
        for command, argument in zip(commands[0::2], commands[1::2]):
            if command == "FINDFORM":
                m = re.search(r'<form[^>]*action="?([^" >]*)[^>]*>(.*?)</form>', page, re.I)
                names = re.findall(r'<input[^>]*name="?([^" >]*)', m.group(2), re.I) if m else []
                values = [re.search(r'value="?([^" >]*)', t, re.I).group(1) if "value=" in t.lower() else ""
                          for t in re.findall(r"<input[^>]*>", m.group(2), re.I)] if m else []
                action = m.group(1) if m else None
                ok = ok and bool(names)
                continue
            text, _, slot = argument.rpartition(" ")
            n = int(slot.strip("|")[6:])
            find = substitute(text, self.values)
            at = page.lower().find(find.lower())
            if command == "EXTRACTTEXT" and at >= 0:
                self.slots[n] = value_after(page, at + len(find))
            elif command == "EXTRACTVERSION" and find_version(page, find):
                self.slots[n] = find_version(page, find)
            else:
                ok = False
        return ok, names, values, action

    def send(self, host, path, kind, fields, referer):
        """Sends a page's request through the simulator as a proxy; keeps the
        answer in self.answer. Gives None, "Timeout" or (status, reason)."""
        if kind not in ("GET", "POSTSPECIAL", "POSTUPLOAD"):
            return None
        body, ctype = None, None
        encoded = "&".join("%s=%s" % (quote(n, safe="*-.@_").replace("%20", "+"),
                                      quote(v, safe="*-.@_", encoding="latin-1").replace("%20", "+"))
                           for n, v in fields if n or v)
        url = "http://" + host + path
        if kind == "GET":
            url += ("?" + encoded) if encoded else ""
        elif kind == "POSTSPECIAL":
            body, ctype = encoded.encode("ascii"), "application/x-www-form-urlencoded"
        else:
            delim = b"-----------------------------010101000000000"
            body = b""
            for n, v in fields:
                body += b"\r\n" + delim + b"\r\n"
                if v.startswith("/") and os.path.isfile(v) or v in ("-empty text-", "-empty binary-"):
                    name = v if v.startswith("/") else ""
                    data = b""
                    if name:
                        with open(v, "rb") as f:
                            data = f.read()
                    body += (b'Content-Disposition: form-data; name="%s"; filename="%s"\r\n'
                             b"Content-Type: application/octet-stream\r\n\r\n" % (n.encode("latin-1"), name.encode()))
                    body += data
                else:
                    body += b'Content-Disposition: form-data; name="%s"\r\n\r\n' % n.encode("latin-1")
                    body += v.encode("latin-1")
            body += b"\r\n" + delim + b"--\r\n"
            ctype = "multipart/form-data; boundary=" + delim[2:].decode()
        for _ in range(6):
            headers = {}
            if self.cookies:
                headers["Cookie"] = "; ".join("%s=%s" % kv for kv in self.cookies.items())
            if referer:
                headers["Referer"] = referer
            if ctype:
                headers["Content-Type"] = ctype
            conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=self.timeout)
            try:
                conn.request("GET" if body is None else "POST", url, body=body, headers=headers)
                resp = conn.getresponse()
                data = resp.read()
            except TimeoutError:
                self.answer = b""
                return "Timeout"
            except (http.client.HTTPException, ConnectionError):
                self.answer = b""
                return None
            finally:
                conn.close()
            for value in resp.headers.get_all("Set-Cookie") or []:
                name, _, rest = value.partition("=")
                self.cookies[name] = rest.split(";", 1)[0]
            self.answer = data
            if resp.status == 302:
                url, body, ctype = resp.headers["Location"], None, None
                continue
            if resp.status >= 400 and resp.reason:
                return resp.status, resp.reason
            return None
        return None
