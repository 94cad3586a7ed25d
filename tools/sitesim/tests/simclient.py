"""Test helpers: a simulator running in this process and a small client
with a cookie jar that reaches a site by host (as through a proxy) or by
path prefix."""
import http.client
import json
import os
import re
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
SIM_DIR = os.path.dirname(HERE)
sys.dont_write_bytecode = True
if SIM_DIR not in sys.path:
    sys.path.insert(0, SIM_DIR)

import sitesim  # noqa: E402


class RunningSimulator:
    def __init__(self, specs=None, generate=0, delay_ms=0, record_file=None, demo=True):
        settings, _ = sitesim.load_sites(sitesim.DEMO_CONFIG if demo else None, generate)
        for spec in specs or []:
            settings.append(sitesim.sites.site_settings(spec))
        self.server = sitesim.make_server(0, settings, delay_ms, record_file)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.05},
                                       daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.server.simulator.close()

    def control(self, method, what, body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            conn.request(method, "/_sim/" + what, body=json.dumps(body) if body is not None else None)
            resp = conn.getresponse()
            data = resp.read()
            return resp.status, (json.loads(data) if resp.getheader("Content-Type") == "application/json" else data)
        finally:
            conn.close()

    def requests(self, site=None, since=0):
        q = "requests?since=%d" % since + ("&site=%s" % site if site else "")
        return self.control("GET", q)[1]["requests"]


class Answer:
    def __init__(self, resp, body):
        self.status = resp.status
        self.reason = resp.reason
        self.headers = resp.headers
        self.body = body
        self.text = body.decode("cp1252", "replace")


class Client:
    """One browser session at one site."""

    def __init__(self, sim, key, by_host=True, timeout=10):
        self.sim = sim
        self.key = key
        self.by_host = by_host
        self.timeout = timeout
        self.cookies = {}

    def url(self, path):
        if self.by_host:
            return "http://www.%s.test%s" % (self.key, path)
        return "/%s%s" % (self.key, path)

    def request(self, method, path, body=None, headers=None, content_type=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.sim.port, timeout=self.timeout)
        try:
            h = dict(headers or {})
            if self.cookies:
                h["Cookie"] = "; ".join("%s=%s" % kv for kv in self.cookies.items())
            if content_type:
                h["Content-Type"] = content_type
            conn.request(method, self.url(path), body=body, headers=h)
            resp = conn.getresponse()
            data = resp.read()
            for value in resp.headers.get_all("Set-Cookie") or []:
                name, _, rest = value.partition("=")
                self.cookies[name] = rest.split(";", 1)[0]
            return Answer(resp, data)
        finally:
            conn.close()

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post_form(self, path, pairs, **kw):
        from urllib.parse import quote_plus
        body = "&".join("%s=%s" % (quote_plus(n, encoding="latin-1"), quote_plus(v, encoding="latin-1"))
                        for n, v in pairs)
        return self.request("POST", path, body=body.encode("ascii"),
                            content_type="application/x-www-form-urlencoded", **kw)

    def post_multipart(self, path, parts, delimiter="-----------------------------121226224500123", **kw):
        """parts: (name, text) or (name, filename, bytes); the body is laid
        out as the program's request composer writes it."""
        body = b""
        for part in parts:
            body += b"\r\n" + delimiter.encode() + b"\r\n"
            if len(part) == 2:
                body += b'Content-Disposition: form-data; name="%s"\r\n\r\n' % part[0].encode("latin-1")
                body += part[1].encode("latin-1")
            else:
                body += (b'Content-Disposition: form-data; name="%s"; filename="%s"\r\n'
                         b"Content-Type: application/octet-stream\r\n\r\n"
                         % (part[0].encode("latin-1"), part[1].encode("latin-1")))
                body += part[2]
        body += b"\r\n" + delimiter.encode() + b"--\r\n"
        return self.request("POST", path, body=body,
                            content_type="multipart/form-data; boundary=" + delimiter[2:], **kw)


def token_of(text):
    m = re.search(r'name="token" value="([^"]*)"', text)
    return m.group(1) if m else None


def form_inputs(text, number=1):
    """(action, [(name, value)]) of the page's form `number` (1-based)."""
    forms = re.findall(r'<form action="([^"]*)"[^>]*>(.*?)</form>', text, re.S)
    action, inner = forms[number - 1]
    inputs = re.findall(r'<input type="[^"]*" name="([^"]*)" value="([^"]*)">', inner)
    return action, inputs
