#!/usr/bin/python3
"""Plain-text sources of a site database that differs from the demo data
folder's, for the demo's site database update: one site gets a higher
revision, one new site appears, one site is no longer listed.

    demodb.py --index SITES.DAT --sites-src DIR --out SRC

SITES.DAT is the demo data folder's index, DIR the demo sites' member files
(one folder per site). SRC receives what `dbserver.py build --sources`
takes: version.inf and SRC/SiteName/ with index.txt and the member files.
"""
import argparse
import os
import re
import shutil
import sys

CHANGED = "ShareSpot"       # served with a higher revision
DROPPED = "LostPacket"      # not served any more
NEW = "HarborExpress"       # a copy of FreewareHarbor under a new name
NEW_FROM = "FreewareHarbor"


def records(text):
    """(name, lines) of every <SITE> ... </SITE> record of an index."""
    out = []
    current = None
    for line in text.splitlines():
        if "<site>" in line.lower():
            current = []
            out.append(current)
        if current is not None:
            current.append(line)
    named = []
    for lines in out:
        name = ""
        for line in lines:
            m = re.search(r"<SITENAME>(.*?)</SITENAME>", line, re.I)
            if m:
                name = m.group(1)
        named.append((name, lines))
    return named


def set_tag(lines, tag, value):
    pattern = re.compile(r"<%s>.*?</%s>" % (tag, tag), re.I)
    return [pattern.sub("<%s>%s</%s>" % (tag, value, tag), line) for line in lines]


def revision(lines):
    for line in lines:
        m = re.search(r"<UPDATE>(.*?)</UPDATE>", line, re.I)
        if m:
            try:
                return float(m.group(1).replace(",", "."))
            except ValueError:
                return 0.0
    return 0.0


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def copy_members(src_dir, name, out_dir, new_name=None):
    for member in sorted(os.listdir(src_dir)):
        stem, dot, ext = member.partition(".")
        if stem.lower() != name.lower() or not dot:
            continue
        target = (new_name or name) + "." + ext
        shutil.copyfile(os.path.join(src_dir, member), os.path.join(out_dir, target))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--index", required=True)
    ap.add_argument("--sites-src", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args(argv)
    with open(args.index, encoding="cp1252") as f:
        sites = records(f.read())
    os.makedirs(args.out, exist_ok=True)
    write(os.path.join(args.out, "version.inf"), "1.853\n")
    served = []
    for name, lines in sites:
        if not name or name == DROPPED:
            continue
        if name == CHANGED:
            lines = set_tag(lines, "UPDATE", "%g" % (revision(lines) + 1))
        served.append((name, name, lines))
        if name == NEW_FROM:
            copy = set_tag(lines, "SITENAME", NEW)
            copy = set_tag(copy, "SITECOMMENTS", "New on the database server: takes the same short form as "
                                                 "FreewareHarbor.")
            served.append((NEW, name, copy))
    for name, source, lines in served:
        folder = os.path.join(args.out, name)
        os.makedirs(folder, exist_ok=True)
        write(os.path.join(folder, "index.txt"), "\n".join(lines) + "\n")
        src_dir = os.path.join(args.sites_src, source)
        if os.path.isdir(src_dir):
            copy_members(src_dir, source, folder, name if name != source else None)
    print("Site database sources in %s: %s has a higher revision, %s is new, %s is no longer listed."
          % (args.out, CHANGED, NEW, DROPPED))
    return 0


if __name__ == "__main__":
    sys.exit(main())
