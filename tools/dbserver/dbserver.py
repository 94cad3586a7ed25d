#!/usr/bin/python3
"""A site database server that anyone can host.

It answers the update requests of Quillon: form POSTs to /getdbfile.php
with the fields username, userkey and site. site is "version.inf",
"sites.dat" (the zipped site index) or a site's package ("name.dat", the
site name in lower case). Every answer is one line: version.inf's first line
as it is, the index archive and the packages Base64-encoded. The account name
and key are checked against an accounts file; a wrong pair gets 403.

    dbserver.py serve --root DIR --accounts FILE [--port N] [--port-file F]
                      [--tls-cert PEM --tls-key PEM]
    dbserver.py build --sources SRC --out DIR [--cli QUILLON_CLI] [--key KEY]
                      [--code-page CP]

A database folder holds version.inf, sites.zip (an archive with the member
sites.dat) and packages/NAME.dat. `serve` serves --root at /getdbfile.php and
every database folder directly below it at /FOLDER/getdbfile.php, so one
server can carry several databases (a public one, a test one).

The accounts file holds one "name:key" line per account; blank lines and
lines starting with '#' are ignored. It is read again on every request, so
accounts can be added while the server runs.

`build` makes a database folder from plain-text sources: SRC/version.inf
(optional; "1.853" otherwise) and one folder per site, SRC/SiteName/, holding
the site's index record (index.txt, from <SITE> to </SITE>; its <UPDATE>
value is the revision) and its member files SiteName.sub, SiteName.1, ...
which `quillon-cli package build` turns into the package. A site folder
without member files gets no package (its revision should be 0). Files are
replaced atomically, so a running server never serves a half-written one.

A database folder may hold faults.json to make the server misbehave, for
tests: {"short": {"FILE": N}, "html": {"FILE": N}, "slow": {"FILE": SECONDS}}
answers the next N requests for FILE with a too-short word, respectively an
HTML page (with status 200, as a misconfigured server sends it), or answers every request for FILE only after SECONDS.
"""
import argparse
import base64
import html
import http.server
import io
import json
import os
import re
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zipfile

DEFAULT_VERSION = "1.853"
DEFAULT_KEY = "Qn7Rk2Wp9Lx4Vb6H"  # the built-in default of the Package_Key setting
FOLDER_NAME = re.compile(r"^[A-Za-z0-9_.-]+$")
PACKAGE_NAME = re.compile(r"^[^/\\\x00]+\.dat$")


def read_accounts(path):
    accounts = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\r\n")
                if not line.strip() or line.lstrip().startswith("#") or ":" not in line:
                    continue
                name, key = line.split(":", 1)
                accounts[name] = key
    except OSError:
        pass
    return accounts


def version_line(db):
    try:
        with open(os.path.join(db, "version.inf"), encoding="latin-1") as f:
            line = f.readline().rstrip("\r\n")
    except OSError:
        line = DEFAULT_VERSION
    # An answer shorter than 11 characters counts as a failure at the client.
    return line.ljust(11)


class Faults:
    """The faults.json of each database folder, with counters of what was served."""

    def __init__(self):
        self.lock = threading.Lock()
        self.served = {}

    def take(self, db, kind, name):
        """Whether the next request for name should get the fault kind."""
        listed = self.load(db).get(kind, {})
        if name not in listed:
            return False
        with self.lock:
            key = (db, kind, name)
            count = self.served.get(key, 0)
            if count >= int(listed[name]):
                return False
            self.served[key] = count + 1
            return True

    @staticmethod
    def load(db):
        try:
            with open(os.path.join(db, "faults.json"), encoding="utf-8") as f:
                data = json.load(f)
            return data if isinstance(data, dict) else {}
        except (OSError, ValueError):
            return {}


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "QuillonDB/1"
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.log_date_time_string(), fmt % args))

    def answer(self, code, text, content_type="text/plain; charset=us-ascii"):
        body = text.encode("latin-1")
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            self.wfile.write(body)
        except OSError:
            pass
        self.close_connection = True

    def do_GET(self):
        # The front page of a database (the server's root or /FOLDER/): the
        # program opens it when the user wants the newer version that
        # version.inf names. Everything else is asked for by POST.
        path = urllib.parse.urlsplit(self.path).path
        parts = [p for p in path.split("/") if p]
        db = None
        if not parts:
            db = self.server.root
        elif len(parts) == 1 and FOLDER_NAME.match(parts[0]) and parts[0] not in (".", ".."):
            candidate = os.path.join(self.server.root, parts[0])
            db = candidate if os.path.isdir(candidate) else None
        if db is None:
            self.answer(405, "USE POST")
            return
        newest = ""
        try:
            with open(os.path.join(db, "version.inf"), encoding="latin-1") as f:
                newest = f.readline().strip()
        except OSError:
            pass
        text = html.escape(newest) if newest else "not published here"
        self.answer(200, "<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\"><title>Quillon site database"
                         "</title></head><body><h1>Quillon site database</h1><p>Newest program version: %s</p>"
                         "</body></html>" % text, "text/html; charset=iso-8859-1")

    def database(self):
        """The database folder the path names, or None."""
        path = urllib.parse.urlsplit(self.path).path
        parts = [p for p in path.split("/") if p]
        if not parts or parts[-1] != "getdbfile.php" or len(parts) > 2:
            return None
        root = self.server.root
        if len(parts) == 1:
            return root
        if not FOLDER_NAME.match(parts[0]) or parts[0] in (".", ".."):
            return None
        db = os.path.join(root, parts[0])
        return db if os.path.isdir(db) else None

    def do_POST(self):
        db = self.database()
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = -1
        if length < 0 or length > 64 * 1024:
            self.answer(413, "REQUEST TOO LARGE")
            return
        body = self.rfile.read(length).decode("latin-1")
        if db is None:
            self.answer(404, "NOT FOUND")
            return
        form = urllib.parse.parse_qs(body, keep_blank_values=True, encoding="latin-1")
        user = form.get("username", [""])[0]
        key = form.get("userkey", [""])[0]
        name = form.get("site", [""])[0]
        accounts = read_accounts(self.server.accounts)
        if not user or accounts.get(user) != key:
            self.answer(403, "ACCESS DENIED")
            return
        faults = self.server.faults
        delay = Faults.load(db).get("slow", {}).get(name)
        if delay:
            time.sleep(float(delay))
        release = Faults.load(db).get("hold", {}).get(name)
        if release:
            # Held until the release file appears (ten minutes at most).
            flag = os.path.join(db, os.path.basename(str(release)))
            for _ in range(12000):
                if os.path.exists(flag):
                    break
                time.sleep(0.05)
        if faults.take(db, "short", name):
            self.answer(200, "ERROR")
            return
        huge = Faults.load(db).get("huge", {}).get(name)
        if huge:
            self.answer(200, "A" * int(huge) + "\r\n")
            return
        if faults.take(db, "html", name):
            self.answer(200, "<html><body><h1>Database maintenance</h1><p>Please come back later.</p></body></html>",
                        "text/html")
            return
        if name == "version.inf":
            self.answer(200, version_line(db) + "\r\n")
            return
        if name == "sites.dat":
            path = os.path.join(db, "sites.zip")
        elif PACKAGE_NAME.match(name) and name not in (".dat", "..dat"):
            path = os.path.join(db, "packages", name.lower())
        else:
            self.answer(404, "NOT FOUND")
            return
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            self.answer(404, "NOT FOUND")
            return
        self.answer(200, base64.b64encode(data).decode("ascii") + "\r\n")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(args):
    server = Server(("127.0.0.1", args.port), Handler)
    server.root = os.path.abspath(args.root)
    server.accounts = os.path.abspath(args.accounts)
    server.faults = Faults()
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    port = server.server_address[1]
    if args.port_file:
        write_atomic(args.port_file, ("%d\n" % port).encode())
    print("site database server on 127.0.0.1:%d serving %s" % (port, server.root), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


def write_atomic(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".tmp-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def read_lines(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    return [line.rstrip("\r") for line in text.split("\n")]


def build(args):
    sources = os.path.abspath(args.sources)
    out = os.path.abspath(args.out)
    packages = os.path.join(out, "packages")
    os.makedirs(packages, exist_ok=True)
    version = os.path.join(sources, "version.inf")
    if os.path.exists(version):
        with open(version, "rb") as f:
            version_text = f.read()
    else:
        version_text = DEFAULT_VERSION.encode()
    write_atomic(os.path.join(out, "version.inf"), version_text)
    records = []
    for site in sorted(os.listdir(sources)):
        folder = os.path.join(sources, site)
        if not os.path.isdir(folder):
            continue
        index = os.path.join(folder, "index.txt")
        if os.path.exists(index):
            lines = [line for line in read_lines(index) if line.strip()]
        else:
            lines = ["<SITE>", "<SITENAME>%s</SITENAME>" % site, "<UPDATE>1</UPDATE>", "</SITE>"]
        records.extend(lines)
        members = [f for f in os.listdir(folder) if f != "index.txt" and f.lower().startswith(site.lower() + ".")]
        target = os.path.join(packages, site.lower() + ".dat")
        if not members:
            continue
        command = [args.cli, "package", "build", "--site", site, "--out", target, "--key", args.key]
        if args.code_page:
            command += ["--code-page", args.code_page]
        result = subprocess.run(command + [folder], capture_output=True, text=True)
        if result.returncode != 0:
            sys.stderr.write("package build failed for %s: %s%s" % (site, result.stdout, result.stderr))
            return 1
        print("built %s" % target)
    text = "\r\n".join(records).encode(args.index_encoding)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("sites.dat", text)
    write_atomic(os.path.join(out, "sites.zip"), buffer.getvalue())
    print("built %s (%d index lines)" % (os.path.join(out, "sites.zip"), len(records)))
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description="Quillon site database server")
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("serve", help="serve database folders")
    s.add_argument("--root", required=True)
    s.add_argument("--accounts", required=True)
    s.add_argument("--port", type=int, default=0)
    s.add_argument("--port-file")
    s.add_argument("--tls-cert")
    s.add_argument("--tls-key")
    b = sub.add_parser("build", help="build a database folder from plain-text sources")
    b.add_argument("--sources", required=True)
    b.add_argument("--out", required=True)
    b.add_argument("--cli", default="quillon-cli")
    b.add_argument("--key", default=DEFAULT_KEY)
    b.add_argument("--code-page")
    b.add_argument("--index-encoding", default="cp1252",
                   help="code page of the index (the program's Code_Page)")
    args = parser.parse_args(argv)
    return serve(args) if args.command == "serve" else build(args)


if __name__ == "__main__":
    sys.exit(main())
