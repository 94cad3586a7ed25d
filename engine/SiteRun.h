#pragma once
// The state of one site while a submission run walks its pages: the page
// it is on, the interpreter with the site's variables, the listing check,
// the Details row under way and how the site is to end.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/ScriptInterpreter.h"
#include "engine/ScriptPage.h"
#include "engine/SubmissionRun.h"
#include "engine/VariableContext.h"

namespace quillon {

struct SubmissionRun::SiteRun {
    explicit SiteRun(const VariableContext& base) : ctx(base), interp(ctx) {}
    std::string name;
    int index = -1;
    VariableContext ctx;
    ScriptInterpreter interp;
    int page = 0;
    int requests = 0; // pages requested so far (page file number)
    int steps = 0; // pages walked, bounded by kMaxSitePages
    std::string status; // status text of the current page
    std::string lastSuccessStatus; // of the previous successful page
    std::string errorText;
    std::string reason; // shown after an Error
    bool emptyAnswer = false;
    bool checkPending = false;
    std::optional<ListingCheckSettings> check;
    std::filesystem::path lastFile;
    bool rowOpen = false; // the page's Details row waits for its result
    std::string pageResult; // the result the page earned so far
    bool pageDone = false;
    bool mailPage = false; // the current page is an e-mail page
    bool actionPage = false; // the site ended after an e-mail or FTP page
    bool endedReading = false; // the site ended while a page was read
    bool stopped = false;
    // A POST or an e-mail went out: the site may hold what was sent, so a
    // stopped run never queues it again.
    bool committed = false;
    std::string detail; // what went wrong, in the words of the client or the page
    bool captchaSite = false; // asks for a CAPTCHA and has listing-check settings
    bool needsCaptcha = false; // the record's Captcha flag
    std::string accountKind;
};

} // namespace quillon
