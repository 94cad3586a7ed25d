#!/usr/bin/python3
"""Download-site simulator: one loopback HTTP server hosting many simulated
download sites (see sites.py for what a site does and its settings).

    sitesim.py [--port N] [--port-file FILE] [--config JSON] [--generate N] [--generate-stats N]
               [--delay-ms N] [--record FILE] [--route HOST=PORT ...]

A site is reached in two ways:
  * by host name, as through an HTTP proxy: the server takes requests for
    http://KEY.test/... and http://www.KEY.test/... (the absolute address
    on the request line or the Host header). Set the program's HTTP proxy to
    127.0.0.1 and the simulator's port and the site scripts can name their
    sites by host, like real ones. Requests for other hosts are refused
    (502); nothing is forwarded, except that --route HOST=PORT relays the
    requests for one more host name to a server on 127.0.0.1:PORT (the
    demo reaches its site database server that way, through the same proxy
    setting as the sites).
  * by path prefix on the simulator's own address: http://127.0.0.1:PORT/KEY/...

Without --config the demo sites (demo-sites.json beside this file) are
served; --generate N adds the generated sites sim0001 to simN. --delay-ms
adds N milliseconds to every answer. Every request is recorded (see
/_sim/requests) and, with --record, appended as one JSON line to FILE.

Control paths (on any host):
    GET  /_sim/health                  "ok"
    GET  /_sim/sites                   the sites: key, title, hosts
    GET  /_sim/requests[?site=K&since=SEQ]   recorded requests (JSON)
    GET  /_sim/submissions?site=K      accepted submissions of a site
    GET  /_sim/captcha?site=K          CAPTCHA codes by session, and the last
    POST /_sim/site?site=K             JSON body: settings to change
    POST /_sim/reset[?site=K]          forget requests, sessions, changes
    GET  /_sim/reports                 error reports received (see below)
    POST /_sim/reports?answer=ok|empty|error   how the next reports are answered

Error reports: a form POST to /cgi-bin/mail2.cgi on any host that is not a
site (e.g. http://reports.quillon.test/cgi-bin/mail2.cgi through the proxy)
is taken as an error report. Its fields, its Referer and the archive carried
in its Message field (after the first blank line, Base64) are kept; the
answer is "OK" (or an empty page, or a 500, as set).
"""
import argparse
import base64
import hashlib
import http.client
import json
import os
import select
import sys
import threading
import time
from urllib.parse import urlsplit

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True   # keep the source tree clean
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fixtures", "httpserver"))

import testserver  # noqa: E402
from testserver import Handled, Response  # noqa: E402

import forms  # noqa: E402
import sites  # noqa: E402

DEMO_CONFIG = os.path.join(HERE, "demo-sites.json")
SLOW_LIMIT_MS = 600000


class ParsedRequest:
    """A request as the site pages read it."""

    def __init__(self, req, site_key, prefix, host, path):
        self.raw = req
        self.method = req.method
        self.site_key = site_key
        self.prefix = prefix          # "" (by host) or "/KEY" (by path)
        self.host = host              # as the client named it, port included
        self.path = path              # below the site's root
        self.headers = req.headers
        self.cookies = forms.parse_cookies(req.header("Cookie"))
        self.query = forms.parse_urlencoded(req.query_string)
        self.content_type = req.header("Content-Type")
        self.fields = []
        self.files = []
        self.multipart_problems = None
        if req.method == "POST":
            ctype = (self.content_type or "").lower()
            if ctype.startswith("multipart/form-data"):
                boundary = forms.boundary_of(self.content_type)
                if boundary:
                    self.fields, self.files, self.multipart_problems = forms.parse_multipart(req.body, boundary)
                else:
                    self.multipart_problems = ["no boundary in the content type"]
            else:
                self.fields = forms.parse_urlencoded(req.body.decode("latin-1"))

    def field(self, name):
        """The last value sent for the field, "" when none."""
        value = ""
        for n, v in self.fields:
            if n == name:
                value = v
        return value

    def file(self, name):
        for f in self.files:
            if f["name"] == name:
                return f
        return None

    def query_value(self, name):
        value = ""
        for n, v in self.query:
            if n == name:
                value = v
        return value

    def link(self, path):
        """A site path as the site's own pages write it."""
        return self.prefix + path

    def absolute(self, path):
        return "http://%s%s%s" % (self.host, self.prefix, path)


class Simulator:
    def __init__(self, site_specs, delay_ms=0, record_file=None, routes=None):
        self.sites = {}
        self.routes = dict(routes or {})
        self.reports = []
        self.report_answer = "ok"
        for spec in site_specs:
            settings = sites.site_settings(spec)
            if settings["key"] in self.sites:
                raise ValueError("two sites with the key %s" % settings["key"])
            self.sites[settings["key"]] = sites.Site(settings)
        self.delay_ms = delay_ms
        self.lock = threading.Lock()
        self.records = []
        self.seq = 0
        self.record_path = record_file
        self.record_out = open(record_file, "a", encoding="utf-8") if record_file else None

    # --- error reports ---------------------------------------------------------

    def error_report(self, req):
        target = urlsplit(req.raw_path)
        parsed = ParsedRequest(req, None, "", target.netloc or req.header("Host"), req.path)
        self.record(parsed, None, "error-report")
        fields = {}
        for name, value in parsed.fields:
            fields[name] = value
        message = fields.get("Message", "")
        head, _, encoded = message.partition("\n\n")
        try:
            archive = base64.b64decode("".join(encoded.split()), validate=True)
        except ValueError:
            archive = b""
        report = {"fields": {k: v for k, v in fields.items() if k != "Message"}, "message_head": head,
                  "referer": req.header("Referer"), "host": parsed.host,
                  "archive_b64": base64.b64encode(archive).decode("ascii"), "archive_size": len(archive)}
        with self.lock:
            self.reports.append(report)
            mode = self.report_answer
        if mode == "empty":
            return Response(200, None, b"")
        if mode == "error":
            return Response(500, "Internal Server Error", b"<html>Report not taken.</html>")
        return Response(200, None, b"OK\r\n", content_type="text/plain")

    # --- routes to other loopback servers -------------------------------------

    def routed_port(self, req):
        target = urlsplit(req.raw_path)
        host = (target.netloc or req.header("Host")).lower().rsplit(":", 1)[0]
        return self.routes.get(host)

    def relay(self, req, port):
        """Passes a request on to 127.0.0.1:port and its answer back."""
        target = urlsplit(req.raw_path)
        path = target.path or "/"
        if target.query:
            path += "?" + target.query
        headers = {k: v for k, v in req.headers.items()
                   if k.lower() not in ("connection", "proxy-connection", "keep-alive", "transfer-encoding")}
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        try:
            conn.request(req.method, path, body=req.body, headers=headers)
            answer = conn.getresponse()
            body = answer.read()
        except OSError as e:
            return Response(502, "Bad Gateway", ("<html>Route to port %d: %s</html>" % (port, e)).encode())
        finally:
            conn.close()
        return Response(answer.status, answer.reason, body,
                        content_type=answer.getheader("Content-Type", "text/plain"))

    # --- finding the site ---------------------------------------------------

    def locate(self, req):
        """(site, prefix, host, path) of a request; site None when it names none."""
        target = urlsplit(req.raw_path)
        host = target.netloc or req.header("Host")
        name = host.lower().rsplit(":", 1)[0] if not host.startswith("[") else ""
        if name.startswith("www."):
            name = name[4:]
        if name.endswith(".test"):
            site = self.sites.get(name[:-5])
            return site, "", host, req.path
        if target.netloc:
            return None, "", host, req.path   # a proxy request for a host we do not serve
        parts = req.path.split("/", 2)
        if len(parts) >= 2 and parts[1] in self.sites:
            rest = "/" + (parts[2] if len(parts) > 2 else "")
            return self.sites[parts[1]], "/" + parts[1], host, rest
        return None, "", host, req.path

    # --- records ------------------------------------------------------------

    def record(self, parsed, site, page):
        body = parsed.raw.body
        entry = {
            "site": site.key if site else None,
            "page": page,
            "time": time.time(),
            "method": parsed.method,
            "target": parsed.raw.raw_path,
            "host": parsed.host,
            "path": parsed.path,
            "query": [list(p) for p in parsed.query],
            "headers": [[k, v] for k, v in parsed.headers.items()],
            "cookies": parsed.cookies,
            "content_type": parsed.content_type or "",
            "body_size": len(body),
            "body_b64": base64.b64encode(body).decode("ascii"),
            "fields": [list(p) for p in parsed.fields],
            "files": [{"name": f["name"], "filename": f["filename"], "content_type": f["content_type"],
                       "size": len(f["data"]), "sha256": hashlib.sha256(f["data"]).hexdigest(),
                       "data_b64": base64.b64encode(f["data"]).decode("ascii")} for f in parsed.files],
            "multipart_problems": parsed.multipart_problems,
        }
        with self.lock:
            self.seq += 1
            entry["seq"] = self.seq
            self.records.append(entry)
            if self.record_out:
                self.record_out.write(json.dumps(entry, ensure_ascii=True) + "\n")
                self.record_out.flush()
        return entry

    # --- serving ------------------------------------------------------------

    def handle(self, req):
        if req.path.startswith("/_sim/") and not urlsplit(req.raw_path).netloc:
            return self.control(req)
        if req.path == "/cgi-bin/mail2.cgi" and req.method == "POST" and self.locate(req)[0] is None:
            return self.error_report(req)
        routed = self.routed_port(req)
        if routed:
            target = urlsplit(req.raw_path)
            self.record(ParsedRequest(req, None, "", target.netloc or req.header("Host"), req.path), None, "route")
            return self.relay(req, routed)
        arrived = getattr(req.handler, "arrived", None) or time.monotonic()
        site, prefix, host, path = self.locate(req)
        parsed = ParsedRequest(req, site.key if site else None, prefix, host, path)
        page = site.page_name(req.method, path) if site else None
        self.record(parsed, site, page)
        answer = self.answer(req, site, parsed, page)
        # The delay counts from the request's arrival (its request line):
        # reading its headers and body and the work above are part of it.
        delay = self.delay_ms + (site.settings["delay_ms"] if site else 0)
        if delay > 0:
            if isinstance(answer, Response):
                # The server composes the answer first and sends it then.
                answer.send_at = arrived + delay / 1000.0
            else:
                _wait_until(arrived + delay / 1000.0)
        return answer

    def answer(self, req, site, parsed, page):
        if site is None:
            if urlsplit(req.raw_path).netloc:
                return Response(502, "Unknown Host", b"<html>This simulator does not serve that host.</html>")
            return Response(404, "Not Found", b"<html>No such site.</html>")
        if page is None:
            return Response(404, "Not Found", b"<html>No such page.</html>")
        fault = site.fault_for(page)
        if fault:
            kind = fault["kind"]
            if kind == "status":
                status = int(fault.get("status", 500))
                return Response(status, fault.get("reason", "Internal Server Error"),
                                ("<html><h1>Error %d</h1></html>" % status).encode("latin-1"))
            if kind == "empty":
                return Response(200, None, b"")
            if kind == "drop":
                req.handler.close_connection = True
                return Handled
            if kind == "drop_mid":
                return self._drop_mid(req)
            if kind == "slow":
                if not _wait_unless_closed(req, min(int(fault.get("delay_ms", 90000)), SLOW_LIMIT_MS)):
                    req.handler.close_connection = True
                    return Handled
        answer = site.handle(page, parsed)
        if answer is None:
            return Response(404, "Not Found", b"<html>No such page.</html>")
        body = answer.body if isinstance(answer.body, bytes) else answer.body.encode("cp1252", "replace")
        return Response(answer.status, answer.reason, body, headers=answer.headers,
                        content_type=answer.content_type)

    @staticmethod
    def _drop_mid(req):
        h = req.handler
        h.send_response(200)
        h.send_header("Content-Type", "text/html")
        h.send_header("Content-Length", "10000")
        h.end_headers()
        h.wfile.write(b"<html><body>" + b"x" * 500)
        h.wfile.flush()
        h.close_connection = True
        return Handled

    # --- control ------------------------------------------------------------

    def _site_arg(self, req, required):
        key = req.query.get("site")
        if key is None:
            if required:
                raise LookupError("missing ?site=")
            return None
        if key not in self.sites:
            raise LookupError("no site %s" % key)
        return self.sites[key]

    def control(self, req):
        what = req.path[len("/_sim/"):]
        try:
            if what == "health":
                return _json("ok")
            if what == "sites":
                return _json([{"key": s.key, "title": s.settings["title"],
                               "hosts": ["%s.test" % s.key, "www.%s.test" % s.key],
                               "prefix": "/%s/" % s.key} for s in self.sites.values()])
            if what == "requests":
                site = self._site_arg(req, False)
                since = int(req.query.get("since", "0"))
                with self.lock:
                    items = [r for r in self.records if r["seq"] > since and (site is None or r["site"] == site.key)]
                    last = self.seq
                return _json({"requests": items, "last": last})
            if what == "submissions":
                site = self._site_arg(req, True)
                with site.lock:
                    return _json({"submissions": site.submissions, "listing": site.listing})
            if what == "captcha":
                site = self._site_arg(req, True)
                codes, last = site.captcha_codes()
                return _json({"codes": codes, "last": last})
            if what == "site" and req.method == "POST":
                site = self._site_arg(req, True)
                site.update(json.loads(req.body.decode("utf-8") or "{}"))
                return _json(site.settings)
            if what == "reports":
                if req.method == "POST":
                    answer = req.query.get("answer", "ok")
                    if answer not in ("ok", "empty", "error"):
                        raise ValueError("answer is ok, empty or error")
                    with self.lock:
                        self.report_answer = answer
                with self.lock:
                    return _json({"reports": self.reports, "answer": self.report_answer})
            if what == "reset" and req.method == "POST":
                site = self._site_arg(req, False)
                for s in ([site] if site else self.sites.values()):
                    s.reset()
                with self.lock:
                    self.records = [r for r in self.records if site is not None and r["site"] != site.key]
                    if site is None:
                        self.reports = []
                        self.report_answer = "ok"
                return _json("reset")
        except (LookupError, ValueError) as e:
            return Response(400, "Bad Request", str(e).encode("utf-8"), content_type="text/plain")
        return Response(404, "Not Found", b"no such control path", content_type="text/plain")

    def close(self):
        if self.record_out:
            self.record_out.close()
            self.record_out = None


def _json(value):
    return Response(200, None, json.dumps(value).encode("utf-8"), content_type="application/json")


def _wait_until(deadline):
    left = deadline - time.monotonic()
    if left > 0:
        time.sleep(left)


def _wait_unless_closed(req, delay_ms):
    """Waits delay_ms; gives False as soon as the client closes its side."""
    sock = req.connection
    deadline = time.monotonic() + delay_ms / 1000.0
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return True
        readable, _, _ = select.select([sock], [], [], min(left, 0.5))
        if readable:
            try:
                if not sock.recv(4096, 2):   # MSG_PEEK: a pipelined request stays
                    return False
            except OSError:
                return False
            # Bytes of a next request: keep waiting without spinning.
            time.sleep(min(max(left, 0), 0.05))


def load_sites(config_path, generate, generate_stats=0):
    specs = []
    delay = 0
    if config_path:
        with open(config_path, encoding="utf-8") as f:
            config = json.load(f)
        specs.extend(config.get("sites", []))
        delay = int(config.get("delay_ms", 0))
    settings = [sites.site_settings(s) for s in specs]
    settings.extend(sites.generated_site(i) for i in range(1, generate + 1))
    settings.extend(sites.generated_stats_site(i) for i in range(1, generate_stats + 1))
    return settings, delay


def make_server(port=0, site_settings=None, delay_ms=0, record_file=None, routes=None):
    """A ready server (not yet serving) and its simulator."""
    sim = Simulator(site_settings or [], delay_ms, record_file, routes)
    router = testserver.Router()
    router.add(r"/.*", sim.handle, ("GET", "POST", "HEAD", "PUT"))
    handler = type("SiteSimHandler", (testserver.Handler,),
                   {"router": router, "server_version": "SiteSim/1.0"})
    server = testserver.Server(("127.0.0.1", port), handler)
    server.simulator = sim
    return server


def main(argv=None):
    ap = argparse.ArgumentParser(description="Download-site simulator (loopback only).")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file")
    ap.add_argument("--config", help="JSON file with the sites (default: the demo sites)")
    ap.add_argument("--no-demo", action="store_true", help="serve no demo sites without --config")
    ap.add_argument("--generate", type=int, default=0, metavar="N", help="add the sites sim0001..simN")
    ap.add_argument("--generate-stats", type=int, default=0, metavar="N",
                    help="add the stats sites stat0001..statN")
    ap.add_argument("--delay-ms", type=int, default=None, help="milliseconds added to every answer")
    ap.add_argument("--record", help="append every request as a JSON line to this file")
    ap.add_argument("--route", action="append", default=[], metavar="HOST=PORT",
                    help="relay requests for HOST to 127.0.0.1:PORT")
    args = ap.parse_args(argv)
    routes = {}
    for route in args.route:
        host, _, port_text = route.partition("=")
        if not host or not port_text.isdigit() or not 0 < int(port_text) < 65536:
            ap.error("--route takes HOST=PORT, not %r" % route)
        routes[host.lower()] = int(port_text)
    config = args.config or (None if args.no_demo else DEMO_CONFIG)
    settings, delay = load_sites(config, args.generate, args.generate_stats)
    if args.delay_ms is not None:
        delay = args.delay_ms
    testserver.fine_timer_slack()
    server = make_server(args.port, settings, delay, args.record, routes)
    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, args.port_file)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        server.simulator.close()


if __name__ == "__main__":
    main()
