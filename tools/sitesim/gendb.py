#!/usr/bin/python3
"""Writes a site database for the simulator's generated sites sim0001..simN
(start the simulator with --generate N): the index Sites/sites.dat and one
package per site, each a four-page script (login form, login, submission
form, submission) that reaches its site by the host www.simNNNN.test.

    gendb.py --count N --out DATA_DIR [--cli QUILLON_CLI] [--key KEY]

With --cli the packages are built by `quillon-cli package build` into
DATA_DIR/Sites/; without it the plain-text member sources are written to
DATA_DIR/sites-src/SimNNNN/ instead.
"""
import argparse
import os
import subprocess
import sys
import tempfile

DEFAULT_KEY = "Qn7Rk2Wp9Lx4Vb6H"   # the built-in default of the Package_Key setting


def script_page(title, kind, host, path, status, fields, fail_page, fail_text, ok_page, ok_text, commands=()):
    """The text of one HTTP script page (LF line ends; the package builder
    stores CR LF)."""
    lines = [title, "", "", "HTTP", host, path, kind, status]
    for name, value in fields:
        lines += [name, value]
    lines += ["@", "", str(fail_page), fail_text, "", "", str(ok_page), ok_text, ""]
    for command, argument in commands:
        lines += [command, argument]
    return "\n".join(lines) + "\n"


def site_name(number):
    return "Sim%04d" % number


def site_members(number):
    """{extension: text} of the generated site's members."""
    name = site_name(number)
    host = "www.%s.test" % name.lower()
    token = ("EXTRACTTEXT", 'name="token" value= |Custom1|')
    return {
        "sub": script_page(name, "GET", host, "/login.php", "Opening the login page", [],
                           -2, "Error", 1, "Member login"),
        "1": script_page(name, "POST", host, "/login.php", "Entering login information",
                         [("token", "|Custom1|"), ("login", "|SiteLogin|"), ("password", "|SitePassword|")],
                         -2, "Wrong login or password", 2, "Welcome back", [token]),
        "2": script_page(name, "GET", host, "/submit.php", "Opening the submission form", [],
                         -2, "Please log in first", 3, "Submit your program"),
        "3": script_page(name, "POST", host, "/submit.php", "Sending program information",
                         [("token", "|Custom1|"), ("name", "|ProgramName|"), ("version", "|ProgramVersion|"),
                          ("email", "|ContactEmail|"), ("description", "|Desc250|")],
                         -2, "Submission rejected", -1, "Thank you for your submission", [token]),
        "err": "Submission rejected\nThe simulated site refused the program.\nSee the site's answer page.\n",
    }


def index_record(number):
    name = site_name(number)
    return ["<SITE>", "<SITENAME>%s</SITENAME>" % name, "<ACCEPTS>All</ACCEPTS>",
            "<PASSWORD>LOGINPASSWORD</PASSWORD>", "<OSSupport>ALL</OSSupport>",
            "<URL>http://www.%s.test/</URL>" % name.lower(), "<UPDATE>1.0</UPDATE>", "</SITE>"]


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--count", type=int, required=True)
    ap.add_argument("--out", required=True, help="the data folder")
    ap.add_argument("--cli", help="quillon-cli, to build the packages")
    ap.add_argument("--key", default=DEFAULT_KEY)
    args = ap.parse_args(argv)
    if args.count < 1:
        ap.error("--count must be at least 1")
    sites_dir = os.path.join(args.out, "Sites")
    os.makedirs(sites_dir, exist_ok=True)
    index = []
    for n in range(1, args.count + 1):
        index += index_record(n)
    tmp = os.path.join(sites_dir, "sites.dat.tmp")
    with open(tmp, "wb") as f:
        f.write("\r\n".join(index).encode("ascii"))
    os.replace(tmp, os.path.join(sites_dir, "sites.dat"))
    with tempfile.TemporaryDirectory() as scratch:
        for n in range(1, args.count + 1):
            name = site_name(n)
            src = os.path.join(args.out, "sites-src", name) if not args.cli else os.path.join(scratch, name)
            os.makedirs(src, exist_ok=True)
            for ext, text in site_members(n).items():
                with open(os.path.join(src, "%s.%s" % (name, ext)), "w", encoding="utf-8") as f:
                    f.write(text)
            if args.cli:
                subprocess.run([args.cli, "package", "build", "--site", name,
                                "--out", os.path.join(sites_dir, name + ".dat"),
                                "--key", args.key, "--code-page", "CP1252", src], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
