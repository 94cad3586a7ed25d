#!/usr/bin/python3
"""Writes a site database for the simulator's generated sites sim0001..simN
(start the simulator with --generate N): the index Sites/sites.dat and one
package per site, each a four-page script (login form, login, submission
form, submission) that reaches its site by the host www.simNNNN.test.

    gendb.py --count N --out DATA_DIR [--cli QUILLON_CLI] [--key KEY] [--stats] [--categories]

With --stats the sites are the stats sites Stat0001..StatN instead (start
the simulator with --generate-stats N): each has the Stats flag, reports its
own subset of the five statistics (STATS_INFO) and has a stats script from
page .150 on (stats_members).

With --categories every site also has two category lists (.cat and .ca0,
60 categories each) and the CATEGORIES flag, and every third site (Sim0001,
Sim0004, ...) requires a back link (LinkRequired): start-up then reads the
category list of every site and the whole package of a third of them.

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


def category_list(number, offset=0):
    """The text of a category list: 60 categories, each a name line and an
    identifier line."""
    lines = []
    for c in range(60):
        lines += ["Category %d of site %d" % (c + offset, number), str(100 + c + offset)]
    return "\n".join(lines) + "\n"


def category_members(number):
    """{extension: text} of the category lists that --categories adds."""
    return {"cat": category_list(number), "ca0": category_list(number, 60)}


def category_index_lines(number):
    """The index lines that --categories adds to a site's record."""
    lines = ["<CATEGORIES>YES</CATEGORIES>"]
    if number % 3 == 1:
        lines.append("<LinkRequired>YES</LinkRequired>")
    return lines


# --- stats sites -------------------------------------------------------------

# The statistics each stats site reports, by site number (cycling): 1 version
# listed, 2 downloads, 3 site's rating, 4 user's rating, 5 votes.
STATS_SUBSETS = [(1, 2, 3, 4, 5), (1, 2), (1, 3, 5), (2, 4), (1, 2, 3, 4)]

# The command that reads each statistic from /stats.php into its Custom slot.
STATS_COMMANDS = {
    1: ("EXTRACTTEXT", "Version: |Custom1|"),
    2: ("EXTRACTTEXT", "Downloads: |Custom2|"),
    3: ("EXTRACTTEXT", "Site rating: |Custom3|"),
    4: ("EXTRACTTEXT", "User rating: |Custom4|"),
    5: ("EXTRACTTEXT", "Votes: |Custom5|"),
}


def stats_site_name(number):
    return "Stat%04d" % number


def stats_subset(number):
    return STATS_SUBSETS[(number - 1) % len(STATS_SUBSETS)]


def stats_members(number, host=None, prefix=""):
    """{extension: text} of a stats site: .150 asks /stats.php for the
    program (not listed: -2), .151 reads the statistics from that answer
    without a request of its own and ends as listed (-1) either way. host
    and prefix choose how the site is reached (default: www.statNNNN.test)."""
    name = stats_site_name(number)
    host = host or "www.%s.test" % name.lower()
    commands = [STATS_COMMANDS[n] for n in stats_subset(number)]
    return {
        "sub": script_page(name, "GET", host, prefix + "/", "Opening the home page", [],
                           -2, "", -1, "Welcome"),
        "150": script_page(name, "GET", host, prefix + "/stats.php", "Searching the listing",
                           [("q", "|ProgramName|")], -2, "No programs found", 151, "Program details"),
        "151": script_page(name, "", "", "", "Reading the statistics", [], -1, "", -1, "", commands),
    }


def stats_index_record(number):
    name = stats_site_name(number)
    return ["<SITE>", "<SITENAME>%s</SITENAME>" % name, "<ACCEPTS>All</ACCEPTS>",
            "<PASSWORD>n/a</PASSWORD>", "<OSSupport>ALL</OSSupport>", "<STATS>YES</STATS>",
            "<STATS_INFO>%s</STATS_INFO>" % ",".join(str(n) for n in stats_subset(number)),
            "<URL>http://www.%s.test/</URL>" % name.lower(), "<UPDATE>1.0</UPDATE>", "</SITE>"]


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--count", type=int, required=True)
    ap.add_argument("--out", required=True, help="the data folder")
    ap.add_argument("--cli", help="quillon-cli, to build the packages")
    ap.add_argument("--key", default=DEFAULT_KEY)
    ap.add_argument("--stats", action="store_true", help="the stats sites Stat0001..StatN")
    ap.add_argument("--categories", action="store_true",
                    help="category lists for every site, a back link required by every third")
    args = ap.parse_args(argv)
    names = stats_site_name if args.stats else site_name
    members = stats_members if args.stats else site_members
    record = stats_index_record if args.stats else index_record
    if args.count < 1:
        ap.error("--count must be at least 1")
    sites_dir = os.path.join(args.out, "Sites")
    os.makedirs(sites_dir, exist_ok=True)
    index = []
    for n in range(1, args.count + 1):
        lines = record(n)
        if args.categories:
            lines[-1:-1] = category_index_lines(n)
        index += lines
    tmp = os.path.join(sites_dir, "sites.dat.tmp")
    with open(tmp, "wb") as f:
        f.write("\r\n".join(index).encode("ascii"))
    os.replace(tmp, os.path.join(sites_dir, "sites.dat"))
    with tempfile.TemporaryDirectory() as scratch:
        for n in range(1, args.count + 1):
            name = names(n)
            src = os.path.join(args.out, "sites-src", name) if not args.cli else os.path.join(scratch, name)
            os.makedirs(src, exist_ok=True)
            texts = members(n)
            if args.categories:
                texts.update(category_members(n))
            for ext, text in texts.items():
                with open(os.path.join(src, "%s.%s" % (name, ext)), "w", encoding="utf-8") as f:
                    f.write(text)
            if args.cli:
                subprocess.run([args.cli, "package", "build", "--site", name,
                                "--out", os.path.join(sites_dir, name + ".dat"),
                                "--key", args.key, "--code-page", "CP1252", src], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
