#!/usr/bin/python3
"""Prints the lost-password requests the simulator recorded for one site
whose fields hold a tag, one line per request in the order received:
the fields as name=value joined by "&".

    lostrequests.py RECORD SITE TAG
"""
import json
import sys

sys.dont_write_bytecode = True


def main(record, site, tag):
    with open(record, encoding="utf-8") as f:
        for line in f:
            if not line.strip():
                continue
            r = json.loads(line)
            if r.get("site") != site or r.get("page") != "lost" or r.get("method") != "POST":
                continue
            fields = [(n, v) for n, v in r.get("fields", []) if n != "token"]
            if any(tag in v for _, v in fields):
                print("&".join("%s=%s" % (n, v) for n, v in fields))


if __name__ == "__main__":
    main(*sys.argv[1:4])
