"""The simulated download sites: their settings, sessions and pages.

Every site has the same pages (paths below its root):

    /                 home page with links
    /login.php        GET: login form; POST: checks the login (sites with accounts)
    /members.php      the member page after a login ("Welcome back, ..." or,
                      for an account not yet activated, "awaiting activation")
    /submit.php       GET: the submission form; POST: takes a submission
    /confirm.php      POST: publishes an upload shown for confirmation
    /thanks.php?id=N  the thank-you page a submission is redirected to
    /search.php?q=T   the site's listing: programs whose name holds T
    /program.php?id=N one listed program
    /captcha.png      the CAPTCHA picture of the session
    /stats.php?q=T    the statistics of the listed program named T
    /lost.php         GET: the lost-password form; POST: answers a lost-password
                      request (sites with lost_password only)

Settings of a site (JSON keys, defaults in DEFAULTS):
    key            the site's key: path prefix /KEY/ and host KEY.test or
                   www.KEY.test
    title          the name shown on its pages
    language       "en" or "it": the language of the page texts
    login          null: no account; "any": any non-empty login and
                   password; {"login": "password", ...}: those accounts
    login_field    the name of the login field of the login form
    account_state  "active" or "pending" (a pending account cannot submit)
    token          forms carry a hidden token that must come back
    submit         "form": url-encoded fields; "upload": multipart with the
                   PAD file in the part named by pad_field
    confirm        an upload is shown with a confirmation form first
    required       fields a form submission must fill in
    categories     category values of the form's choice list ([] = a text field)
    check_category a submission must name one of categories
    accepts        "all" or "freeware" (other program types are refused)
    reject         a reason text: every submission is refused with it
    captcha        the submission form asks for the code of /captcha.png
    require_referer  a POST must name a page of the site as Referer
    listing        programs listed at the site: [[name, version], ...]
    list_accepted  an accepted submission joins the listing
    redirect_after_post  answer an accepted POST with 302 (else at once)
    delay_ms       milliseconds added to every answer of the site
    stats          statistics of listed programs: {name: {"version": V,
                   "downloads": N, "site_rating": R, "user_rating": R,
                   "votes": N}}; any key may be left out (see page_stats)
    faults         [{"at": PAGE, "kind": K, ...}]: PAGE is a page name
                   (home, login_form, login, members, submit_form, submit,
                   confirm, thanks, search, program, captcha, stats) or "*"; K is
                   "status" (with "status" and "reason"), "empty", "drop",
                   "drop_mid" or "slow" (with "delay_ms"); "times": N limits
                   a fault to its first N hits
    lost_password  null: no lost-password form; else {"kind": K, "known": [...],
                   "token": bool}. K is "mail" (an e-mail field; known lists
                   the addresses with an account; "*@domain" stands for every
                   address of that domain), "mail_login" (e-mail and
                   login fields; known lists [address, login] pairs) or
                   "show" (an e-mail field; the answer shows the account:
                   known lists [address, login, password]). Addresses and
                   logins match without regard to case. token: the form
                   carries a hidden token that must come back with the
                   session cookie (default false).
"""
import copy
import hashlib
import html
import random
import re
import secrets
import threading

import pngimage

DEFAULTS = {
    "title": None,
    "language": "en",
    "login": None,
    "login_field": "login",
    "account_state": "active",
    "token": True,
    "submit": "form",
    "pad_field": "pad",
    "confirm": False,
    "required": ["name", "version", "email"],
    "categories": [],
    "check_category": False,
    "accepts": "all",
    "reject": None,
    "captcha": False,
    "require_referer": False,
    "listing": [],
    "list_accepted": True,
    "redirect_after_post": True,
    "delay_ms": 0,
    "faults": [],
    "stats": {},
    "lost_password": None,
}

TEXTS = {
    "en": {
        "home": "Welcome to %s",
        "login_title": "Member login",
        "wrong_login": "Wrong login or password",
        "welcome": "Welcome back, %s",
        "pending": "Your account is awaiting activation. Please follow the link in the e-mail we sent you.",
        "please_login": "Please log in first",
        "expired": "Your session has expired. Please open the form again.",
        "bad_token": "Invalid form token. Please open the form again.",
        "submit_title": "Submit your program",
        "wrong_code": "Wrong code. Please type the characters shown in the picture.",
        "missing": "Please fill in the field %s",
        "bad_category": "Please choose a category",
        "freeware_only": "Only freeware is accepted",
        "no_pad": "The PAD file is missing or is not a PAD file",
        "referer": "Please submit from our submission page",
        "rejected": "Submission rejected: %s",
        "confirm": "Please confirm your submission",
        "thanks": "Thank you for your submission",
        "received": "Your program %s %s has been received (reference #%d).",
        "results": "Results for your search",
        "no_results": "No programs found",
        "version": "Version",
        "downloads": "Downloads",
        "publish": "Publish",
        "send": "Submit",
    },
    "it": {
        "home": "Benvenuti su %s",
        "login_title": "Accesso utenti",
        "wrong_login": "Nome utente o password errati",
        "welcome": "Bentornato, %s",
        "pending": "Il tuo account non e' ancora attivo. Segui il collegamento nell'e-mail che ti abbiamo inviato.",
        "please_login": "Effettua prima l'accesso",
        "expired": "La sessione e' scaduta. Apri di nuovo il modulo.",
        "bad_token": "Modulo non valido. Apri di nuovo il modulo.",
        "submit_title": "Invia il tuo programma",
        "wrong_code": "Codice errato. Digita i caratteri mostrati nell'immagine.",
        "missing": "Compila il campo %s",
        "bad_category": "Scegli una categoria",
        "freeware_only": "Sono accettati solo programmi freeware",
        "no_pad": "Il file PAD manca o non e' un file PAD",
        "referer": "Invia dalla nostra pagina di invio",
        "rejected": "Invio rifiutato: %s",
        "confirm": "Conferma il tuo invio",
        "thanks": "Grazie per l'invio",
        "received": "Il programma %s %s e' stato ricevuto (riferimento n. %d).",
        "results": "Risultati della ricerca",
        "no_results": "Nessun programma trovato",
        "version": "Versione",
        "downloads": "Scaricamenti",
        "publish": "Pubblica",
        "send": "Invia",
    },
}

PAGE_NAMES = ("home", "login_form", "login", "members", "submit_form", "submit",
              "confirm", "thanks", "search", "program", "captcha", "stats")

# --- Lost-password forms --------------------------------------------------------

PAGE_NAMES = PAGE_NAMES + ("lost_form", "lost")
LOST_KINDS = ("mail", "mail_login", "show")
LOST_TEXTS = {
    "title": "Lost password",
    "hint": "Enter the e-mail address of your account and we will mail you its details.",
    "sent": "Your account details have been sent to %s",
    "unknown": "No account uses the address %s",
    "no_match": "No account matches this address and login",
    "account": "Your account",
    "send": "Send",
}


def lost_address_matches(address, known):
    """Whether an address sent to a lost-password form is the known one
    ("*@domain": any address of the domain); letter case ignored."""
    address, known = address.strip().lower(), known.strip().lower()
    if known.startswith("*@"):
        return "@" in address and address.endswith(known[1:])
    return address == known


def check_lost_password(settings):
    lost = settings.get("lost_password")
    if lost is None:
        return
    if not isinstance(lost, dict) or lost.get("kind") not in LOST_KINDS:
        raise ValueError("lost_password needs a kind of %s" % ", ".join(LOST_KINDS))
    unknown = set(lost) - {"kind", "known", "token"}
    if unknown:
        raise ValueError("unknown lost_password settings: %s" % ", ".join(sorted(unknown)))

SESSION_COOKIE = "PHPSESSID"


class Session:
    def __init__(self, sid):
        self.sid = sid
        self.token = secrets.token_hex(8)
        self.logged_in = False
        self.login = ""
        self.captcha = None
        self.uploads = {}


class Answer:
    """What a page gives: status, reason, HTML (or raw bytes), headers."""

    def __init__(self, body="", status=200, reason=None, headers=None,
                 content_type="text/html; charset=windows-1252"):
        self.body = body
        self.status = status
        self.reason = reason
        self.headers = list(headers or [])
        self.content_type = content_type


def site_settings(spec):
    """A complete settings dict from a (partial) JSON site description."""
    if "key" not in spec or not re.fullmatch(r"[a-z0-9][a-z0-9-]*", spec["key"]):
        raise ValueError("a site needs a key of lower-case letters, digits and hyphens: %r" % spec.get("key"))
    unknown = set(spec) - set(DEFAULTS) - {"key"}
    if unknown:
        raise ValueError("unknown settings of site %s: %s" % (spec["key"], ", ".join(sorted(unknown))))
    settings = copy.deepcopy(DEFAULTS)
    settings.update(copy.deepcopy(spec))
    if settings["title"] is None:
        settings["title"] = spec["key"]
    if settings["language"] not in TEXTS:
        raise ValueError("unknown language %r" % settings["language"])
    for fault in settings["faults"]:
        if fault.get("at") not in PAGE_NAMES + ("*",):
            raise ValueError("unknown fault page %r" % fault.get("at"))
        if fault.get("kind") not in ("status", "empty", "drop", "drop_mid", "slow"):
            raise ValueError("unknown fault kind %r" % fault.get("kind"))
    check_lost_password(settings)
    return settings


def generated_site(number):
    """Settings of the numbered generated site (benchmarks): a login, then a
    form submission; four requests, no redirects."""
    return site_settings({
        "key": "sim%04d" % number,
        "title": "Sim%04d" % number,
        "login": "any",
        "required": [],
        "redirect_after_post": False,
        "list_accepted": False,
    })


def _esc(text):
    return html.escape(text, quote=True)


class Site:
    """One simulated site: settings, sessions, listing, submissions."""

    def __init__(self, settings):
        self.base = settings
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.settings = copy.deepcopy(self.base)
            self.sessions = {}
            self.submissions = []
            self.listing = [list(item) for item in self.settings["listing"]]
            self.fault_hits = {}
            self.last_captcha = None

    def update(self, changes):
        with self.lock:
            merged = dict(self.settings)
            merged.update(changes)
            merged["key"] = self.base["key"]
            self.settings = site_settings(merged)
            if "listing" in changes:
                self.listing = [list(item) for item in self.settings["listing"]]

    @property
    def key(self):
        return self.base["key"]

    def t(self, name):
        return TEXTS[self.settings["language"]][name]

    # --- faults -------------------------------------------------------------

    def fault_for(self, page):
        with self.lock:
            for i, fault in enumerate(self.settings["faults"]):
                if fault["at"] not in (page, "*"):
                    continue
                hits = self.fault_hits.get(i, 0)
                if "times" in fault and hits >= fault["times"]:
                    continue
                self.fault_hits[i] = hits + 1
                return fault
        return None

    # --- sessions -----------------------------------------------------------

    def session(self, cookies, create, set_cookie):
        sid = cookies.get(SESSION_COOKIE)
        with self.lock:
            if sid and sid in self.sessions:
                return self.sessions[sid]
            if not create:
                return None
            sid = secrets.token_hex(12)
            s = Session(sid)
            self.sessions[sid] = s
        set_cookie.append(("Set-Cookie", "%s=%s; path=/" % (SESSION_COOKIE, sid)))
        return s

    def captcha_codes(self):
        with self.lock:
            return {sid: s.captcha for sid, s in self.sessions.items() if s.captcha}, self.last_captcha

    # --- pages --------------------------------------------------------------

    def page_name(self, method, path):
        names = {
            "/": "home", "/index.php": "home", "/members.php": "members", "/confirm.php": "confirm",
            "/thanks.php": "thanks", "/search.php": "search", "/program.php": "program",
            "/captcha.png": "captcha", "/stats.php": "stats",
        }
        if path == "/login.php":
            return "login" if method == "POST" else "login_form"
        if path == "/lost.php":
            return "lost" if method == "POST" else "lost_form"
        if path == "/submit.php":
            return "submit" if method == "POST" else "submit_form"
        return names.get(path)

    def handle(self, page, req):
        """req: the parsed request (see sitesim.ParsedRequest). Gives an Answer."""
        handler = getattr(self, "page_" + page)
        return handler(req)

    def _html(self, title, body):
        return ("<html><head><title>%s - %s</title></head><body>\n<h1>%s</h1>\n%s\n</body></html>\n"
                % (_esc(self.settings["title"]), _esc(title), _esc(title), body))

    def _message(self, text, status=200):
        return Answer(self._html(text, "<p>%s</p>" % _esc(text)), status)

    def _redirect_or(self, req, path, answer, headers):
        if self.settings["redirect_after_post"]:
            return Answer("<html>moved</html>", 302, "Found",
                          headers + [("Location", req.absolute(path))])
        answer.headers = headers + answer.headers
        return answer

    def page_home(self, req):
        links = ['<a href="%s">%s</a>' % (req.link("/submit.php"), _esc(self.t("submit_title"))),
                 '<a href="%s">Search</a>' % req.link("/search.php")]
        if self.settings["login"] is not None:
            links.insert(0, '<a href="%s">%s</a>' % (req.link("/login.php"), _esc(self.t("login_title"))))
        return Answer(self._html(self.t("home") % self.settings["title"], " | ".join(links)))

    def _token_input(self, session):
        if not self.settings["token"]:
            return ""
        return '<input type="hidden" name="token" value="%s">\n' % session.token

    def page_login_form(self, req):
        if self.settings["login"] is None:
            return None
        headers = []
        s = self.session(req.cookies, True, headers)
        form = ('<form action="%s" method="post">\n%s'
                'Login: <input type="text" name="%s" value=""><br>\n'
                'Password: <input type="password" name="password" value=""><br>\n'
                '<input type="submit" name="go" value="Login">\n</form>'
                % (req.link("/login.php"), self._token_input(s), self.settings["login_field"]))
        a = Answer(self._html(self.t("login_title"), form))
        a.headers = headers
        return a

    def _check_form(self, req, session):
        """The reason a form post is refused before its content is read."""
        if session is None:
            return self.t("expired")
        if self.settings["token"] and req.field("token") != session.token:
            return self.t("bad_token")
        if self.settings["require_referer"]:
            ref = req.headers.get("Referer", "")
            if not ref.startswith(req.absolute("/")):
                return self.t("referer")
        return None

    def _account_ok(self, login, password):
        accounts = self.settings["login"]
        if not login or not password:
            return False
        if accounts == "any":
            return True
        return isinstance(accounts, dict) and accounts.get(login) == password

    def page_login(self, req):
        if self.settings["login"] is None:
            return None
        s = self.session(req.cookies, False, [])
        problem = self._check_form(req, s)
        if problem:
            return self._message(problem)
        login = req.field(self.settings["login_field"])
        if not self._account_ok(login, req.field("password")):
            return self._message(self.t("wrong_login"))
        with self.lock:
            s.logged_in = True
            s.login = login
        return self._redirect_or(req, "/members.php", self._members(s, req), [])

    def _members(self, s, req):
        if self.settings["account_state"] == "pending":
            return self._message(self.t("pending"))
        body = '<p>%s</p>\n<p><a href="%s">%s</a></p>' % (
            _esc(self.t("welcome") % s.login), req.link("/submit.php"), _esc(self.t("submit_title")))
        return Answer(self._html(self.t("welcome") % s.login, body))

    def page_members(self, req):
        if self.settings["login"] is None:
            return None
        s = self.session(req.cookies, False, [])
        if s is None or not s.logged_in:
            return self._message(self.t("please_login"))
        return self._members(s, req)

    def _needs_login(self, s):
        if self.settings["login"] is None:
            return None
        if s is None or not s.logged_in:
            return self.t("please_login")
        if self.settings["account_state"] == "pending":
            return self.t("pending")
        return None

    def page_submit_form(self, req):
        headers = []
        s = self.session(req.cookies, True, headers)
        problem = self._needs_login(s)
        if problem:
            a = self._message(problem)
            a.headers = headers
            return a
        parts = [self._token_input(s)]
        if self.settings["submit"] == "upload":
            enctype = ' enctype="multipart/form-data"'
            parts.append('PAD file: <input type="file" name="%s"><br>\n' % _esc(self.settings["pad_field"]))
        else:
            enctype = ""
            for name in ("name", "version", "type", "email", "url", "download", "pad_url", "os"):
                parts.append('%s: <input type="text" name="%s" value=""><br>\n' % (name, name))
            parts.append('Description: <textarea name="description"></textarea><br>\n')
        if self.settings["categories"]:
            options = "".join('<option value="%s">%s</option>' % (_esc(c), _esc(c))
                              for c in self.settings["categories"])
            parts.append('Category: <select name="category">%s</select><br>\n' % options)
        else:
            parts.append('Category: <input type="text" name="category" value=""><br>\n')
        if self.settings["captcha"]:
            parts.append('<img src="%s" alt="code"> Code: <input type="text" name="code" value=""><br>\n'
                         % req.link("/captcha.png"))
        parts.append('<input type="submit" name="send" value="%s">\n' % _esc(self.t("send")))
        form = '<form action="%s" method="post"%s>\n%s</form>' % (req.link("/submit.php"), enctype, "".join(parts))
        a = Answer(self._html(self.t("submit_title"), form))
        a.headers = headers
        return a

    def page_captcha(self, req):
        headers = []
        s = self.session(req.cookies, True, headers)
        code = pngimage.new_code()
        with self.lock:
            s.captcha = code
            self.last_captcha = code
        return Answer(pngimage.captcha_png(code), headers=headers + [("Cache-Control", "no-cache")],
                      content_type="image/png")

    def _program_of(self, req):
        """(name, version, type, pad bytes or None, problem) of a submission."""
        if self.settings["submit"] == "upload":
            pad = req.file(self.settings["pad_field"])
            data = pad["data"] if pad else b""
            if b"<XML_DIZ_INFO" not in data:
                return None, None, None, None, self.t("no_pad")
            text = data.decode("latin-1")
            return (_xml_value(text, "Program_Name"), _xml_value(text, "Program_Version"),
                    _xml_value(text, "Program_Type"), data, None)
        for name in self.settings["required"]:
            if not req.field(name).strip():
                return None, None, None, None, self.t("missing") % name
        return req.field("name"), req.field("version"), req.field("type"), None, None

    def page_submit(self, req):
        s = self.session(req.cookies, False, [])
        problem = self._check_form(req, s) or self._needs_login(s)
        if problem:
            return self._message(problem)
        if self.settings["captcha"]:
            with self.lock:
                expected, s.captcha = s.captcha, None   # a code is good for one try
            if not expected or req.field("code").strip().upper() != expected:
                return self._message(self.t("wrong_code"))
        name, version, ptype, pad, problem = self._program_of(req)
        if problem:
            return self._message(self.t("rejected") % problem)
        category = req.field("category")
        if self.settings["check_category"] and category not in self.settings["categories"]:
            return self._message(self.t("rejected") % self.t("bad_category"))
        if self.settings["accepts"] == "freeware" and "free" not in (ptype or "").lower():
            return self._message(self.t("rejected") % self.t("freeware_only"))
        if self.settings["reject"]:
            return self._message(self.t("rejected") % self.settings["reject"])
        entry = {"name": name, "version": version, "type": ptype, "category": category,
                 "fields": req.fields, "login": s.login,
                 "pad_sha256": hashlib.sha256(pad).hexdigest() if pad is not None else None}
        if self.settings["submit"] == "upload" and self.settings["confirm"]:
            upload_id = str(random.randrange(10000, 99999))
            with self.lock:
                s.uploads[upload_id] = entry
            form = ('<p>%s %s</p>\n<form action="%s" method="post">\n%s'
                    '<input type="hidden" name="upload_id" value="%s">\n'
                    '<input type="submit" name="confirm" value="%s">\n</form>'
                    % (_esc(name), _esc(version), req.link("/confirm.php"), self._token_input(s), upload_id,
                       _esc(self.t("publish"))))
            return Answer(self._html(self.t("confirm"), form))
        return self._accept(req, entry)

    def page_confirm(self, req):
        s = self.session(req.cookies, False, [])
        problem = self._check_form(req, s) or self._needs_login(s)
        if problem:
            return self._message(problem)
        with self.lock:
            entry = s.uploads.pop(req.field("upload_id"), None)
        if entry is None:
            return self._message(self.t("rejected") % self.t("expired"))
        return self._accept(req, entry)

    def _accept(self, req, entry):
        with self.lock:
            self.submissions.append(entry)
            ref = len(self.submissions)
            entry["reference"] = ref
            if self.settings["list_accepted"] and entry["name"]:
                self.listing = [item for item in self.listing if item[0].lower() != entry["name"].lower()]
                self.listing.append([entry["name"], entry["version"] or ""])
        return self._redirect_or(req, "/thanks.php?id=%d" % ref, self._thanks(ref), [])

    def _thanks(self, ref):
        with self.lock:
            entry = self.submissions[ref - 1] if 0 < ref <= len(self.submissions) else None
        if entry is None:
            return self._message(self.t("thanks"))
        body = "<p>%s</p>\n<p>%s</p>" % (_esc(self.t("thanks")), _esc(
            self.t("received") % (entry["name"] or "", entry["version"] or "", ref)))
        return Answer(self._html(self.t("thanks"), body))

    def page_thanks(self, req):
        try:
            ref = int(req.query_value("id"))
        except ValueError:
            ref = 0
        return self._thanks(ref)

    def page_search(self, req):
        q = req.query_value("q").strip().lower()
        with self.lock:
            found = [(i, item) for i, item in enumerate(self.listing) if q in item[0].lower()]
        if not found:
            return self._message(self.t("no_results"))
        rows = "".join('<li><a href="%s">%s %s</a> - %s: %d</li>\n'
                       % (req.link("/program.php?id=%d" % (i + 1)), _esc(name), _esc(version),
                          _esc(self.t("downloads")), 100 * (i + 1))
                       for i, (name, version) in found)
        return Answer(self._html(self.t("results"), "<ul>\n%s</ul>" % rows))

    def page_program(self, req):
        try:
            i = int(req.query_value("id")) - 1
        except ValueError:
            i = -1
        with self.lock:
            item = self.listing[i] if 0 <= i < len(self.listing) else None
        if item is None:
            return self._message(self.t("no_results"))
        body = "<p>%s: %s</p>" % (_esc(self.t("version")), _esc(item[1]))
        return Answer(self._html(item[0], body))

    # --- statistics ---------------------------------------------------------

    def page_stats(self, req):
        """The figures of the program named exactly q (any letter case): its
        version, downloads with thousands separators, the site's and the
        users' rating and the votes, one paragraph each; "No programs found"
        for a program the site does not list."""
        q = req.query_value("q").strip().lower()
        with self.lock:
            found = [(name, dict(figures)) for name, figures in self.settings["stats"].items()
                     if name.lower() == q]
        if not found:
            return self._message(self.t("no_results"))
        name, figures = found[0]
        lines = ["<p>Program: <b>%s</b></p>" % _esc(name)]
        if "version" in figures:
            lines.append("<p>%s: %s</p>" % (_esc(self.t("version")), _esc(str(figures["version"]))))
        if "downloads" in figures:
            lines.append("<p>%s: %s</p>" % (_esc(self.t("downloads")), "{:,}".format(int(figures["downloads"]))))
        if "site_rating" in figures:
            lines.append("<p>Site rating: %s</p>" % _esc(str(figures["site_rating"])))
        if "user_rating" in figures:
            lines.append("<p>User rating: %s</p>" % _esc(str(figures["user_rating"])))
        if "votes" in figures:
            lines.append("<p>Votes: %s</p>" % _esc(str(figures["votes"])))
        return Answer(self._html("Program details", "\n".join(lines)))

    # --- lost-password form -------------------------------------------------

    def _lost(self):
        return self.settings["lost_password"]

    def page_lost_form(self, req):
        lost = self._lost()
        if lost is None:
            return None
        headers = []
        token = ""
        if lost.get("token"):
            s = self.session(req.cookies, True, headers)
            token = '<input type="hidden" name="token" value="%s">\n' % s.token
        fields = 'E-mail: <input type="text" name="email" value=""><br>\n'
        if lost["kind"] == "mail_login":
            fields += 'Login: <input type="text" name="login" value=""><br>\n'
        form = ('<p>%s</p>\n<form action="%s" method="post">\n%s%s'
                '<input type="submit" name="send" value="%s">\n</form>'
                % (_esc(LOST_TEXTS["hint"]), req.link("/lost.php"), token, fields, _esc(LOST_TEXTS["send"])))
        a = Answer(self._html(LOST_TEXTS["title"], form))
        a.headers = headers
        return a

    def page_lost(self, req):
        lost = self._lost()
        if lost is None:
            return None
        if lost.get("token"):
            s = self.session(req.cookies, False, [])
            if s is None:
                return self._message(self.t("expired"))
            if req.field("token") != s.token:
                return self._message(self.t("bad_token"))
        email = req.field("email").strip()
        known = lost.get("known") or []
        if lost["kind"] == "mail":
            if any(lost_address_matches(email, k) for k in known):
                return self._message(LOST_TEXTS["sent"] % email)
            return self._message(LOST_TEXTS["unknown"] % email)
        if lost["kind"] == "mail_login":
            login = req.field("login").strip()
            if any(lost_address_matches(email, k[0]) and login.lower() == k[1].lower() for k in known):
                return self._message(LOST_TEXTS["sent"] % email)
            return self._message(LOST_TEXTS["no_match"])
        for address, login, password in known:
            if lost_address_matches(email, address):
                body = "<p>UserName: %s<br>\nPassword: %s</p>" % (_esc(login), _esc(password))
                return Answer(self._html(LOST_TEXTS["account"], body))
        return self._message(LOST_TEXTS["unknown"] % email)


def stats_figures(number):
    """The figures the generated stats site statNNNN gives for the demo
    product "Quillon Demo": every fifth site does not list it."""
    if number % 5 == 0:
        return {}
    return {"Quillon Demo": {
        "version": "1.50" if number % 2 else "1.4",
        "downloads": 1000 * number + 234,
        "site_rating": "%d of 5" % (1 + number % 5),
        "user_rating": "%d.%d" % (1 + number % 4, number % 10),
        "votes": 3 * number,
    }}


def generated_stats_site(number):
    """Settings of the numbered generated stats site stat0001..: a listing
    with statistics (stats_figures) reached by /stats.php."""
    return site_settings({
        "key": "stat%04d" % number,
        "title": "Stat%04d" % number,
        "stats": stats_figures(number),
    })


def _xml_value(text, tag):
    m = re.search(r"<%s>(.*?)</%s>" % (tag, tag), text, re.S)
    return html.unescape(m.group(1).strip()) if m else ""
