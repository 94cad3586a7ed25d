#!/usr/bin/python3
"""Reads the simulator's request record (one JSON object per line) for the
submission tests:

    simrecord.py fields RECORD SITE PAGE   name=value per field of the last such request
    simrecord.py files  RECORD SITE PAGE   "name sha256 size" per uploaded file
    simrecord.py count  RECORD PAGE        "site count" of POST requests to that page
    simrecord.py sha256 FILE               the file's SHA-256
    simrecord.py lost   RECORD SITE TAG    the fields (name=value joined by "&", the
                                           token left out) of each lost-password
                                           request to SITE whose fields hold TAG
"""
import collections
import hashlib
import json
import sys

sys.dont_write_bytecode = True


def requests(record):
    with open(record, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                yield json.loads(line)


def last(record, site, page):
    found = None
    for r in requests(record):
        if r.get("site") == site and r.get("page") == page:
            found = r
    if found is None:
        sys.exit("no %s request of %s" % (page, site))
    return found


def main(argv):
    what = argv[0]
    if what == "fields":
        for name, value in last(argv[1], argv[2], argv[3])["fields"]:
            print("%s=%s" % (name, value))
    elif what == "files":
        for f in last(argv[1], argv[2], argv[3])["files"]:
            print("%s %s %d" % (f["name"], f["sha256"], f["size"]))
    elif what == "count":
        counts = collections.Counter(r["site"] for r in requests(argv[1])
                                     if r.get("page") == argv[2] and r.get("method") == "POST")
        for site in sorted(counts):
            print("%s %d" % (site, counts[site]))
    elif what == "sha256":
        with open(argv[1], "rb") as f:
            print(hashlib.sha256(f.read()).hexdigest())
    elif what == "lost":
        for r in requests(argv[1]):
            if r.get("site") != argv[2] or r.get("page") != "lost" or r.get("method") != "POST":
                continue
            fields = [(n, v) for n, v in r.get("fields", []) if n != "token"]
            if any(argv[3] in v for _, v in fields):
                print("&".join("%s=%s" % (n, v) for n, v in fields))
    else:
        sys.exit("unknown request " + what)


if __name__ == "__main__":
    main(sys.argv[1:])
