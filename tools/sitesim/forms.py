"""Parsing of what a client sends: url-encoded forms, multipart bodies,
cookies. Texts are kept byte for byte as latin-1 strings (a byte of the
sender's code page is the code point of the same number)."""
import re
from urllib.parse import parse_qsl, unquote_to_bytes


def parse_urlencoded(text):
    """Ordered (name, value) pairs of an url-encoded text; repeated names
    stay repeated; '+' is a blank."""
    pairs = []
    if not text:
        return pairs
    for item in text.split("&"):
        if item == "":
            continue
        name, sep, value = item.partition("=")
        pairs.append((_unquote(name), _unquote(value)))
    return pairs


def _unquote(text):
    return unquote_to_bytes(text.replace("+", " ")).decode("latin-1")


def boundary_of(content_type):
    m = re.search(r'boundary=("?)([^";]+)\1', content_type or "", re.I)
    return m.group(2) if m else None


def parse_multipart(body, boundary):
    """Parses a multipart/form-data body.

    Gives (fields, files, problems): fields are (name, value) pairs of the
    text parts; files are dicts name, filename, content_type, data; problems
    lists every place where the body departs from the strict layout
    (CR LF, delimiter and CR LF before every part; a header block ended by an
    empty line; a closing delimiter followed by two hyphens and CR LF)."""
    fields, files, problems = [], [], []
    delim = b"--" + boundary.encode("latin-1")
    if not body.startswith(b"\r\n" + delim + b"\r\n"):
        problems.append("the body does not start with CR LF, the delimiter and CR LF")
    if not body.endswith(b"\r\n" + delim + b"--\r\n"):
        problems.append("the body does not end with CR LF, the delimiter, -- and CR LF")
    segments = body.split(b"\r\n" + delim)
    # segments[0] is the preamble (empty in the strict layout); the last one
    # starts with "--" (the closing delimiter).
    if len(segments) < 2:
        problems.append("no delimiter found")
        return fields, files, problems
    if segments[0] not in (b"",):
        problems.append("text before the first delimiter")
    closed = False
    for seg in segments[1:]:
        if seg.startswith(b"--"):
            closed = True
            break
        if not seg.startswith(b"\r\n"):
            problems.append("a delimiter not followed by CR LF")
            continue
        head, sep, data = seg[2:].partition(b"\r\n\r\n")
        if not sep:
            problems.append("a part without an empty line after its headers")
            continue
        headers = {}
        for line in head.split(b"\r\n"):
            key, _, value = line.decode("latin-1").partition(":")
            headers[key.strip().lower()] = value.strip()
        disp = headers.get("content-disposition", "")
        if not disp.lower().startswith("form-data"):
            problems.append("a part without Content-Disposition: form-data")
        name = _param(disp, "name")
        filename = _param(disp, "filename")
        if name is None:
            problems.append("a part without a name")
            name = ""
        if filename is None:
            fields.append((name, data.decode("latin-1")))
        else:
            files.append({"name": name, "filename": filename,
                          "content_type": headers.get("content-type", ""), "data": data})
    if not closed:
        problems.append("no closing delimiter")
    return fields, files, problems


def _param(disposition, key):
    m = re.search(r';\s*%s="([^"]*)"' % re.escape(key), disposition)
    return m.group(1) if m else None


def parse_cookies(header):
    cookies = {}
    for item in (header or "").split(";"):
        name, sep, value = item.strip().partition("=")
        if sep and name:
            cookies[name] = value
    return cookies


def query_pairs(query):
    return parse_qsl(query, keep_blank_values=True, encoding="latin-1")
