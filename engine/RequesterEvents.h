#pragma once
// What a password retrieval tells the program that shows it. The retrieval
// never touches a window: the desktop program posts each call into its event
// loop (copying the arguments), quillon-cli prints.
//
// Threads: every call comes from the retrieval's worker thread, one at a
// time, in the order the work happened. Everything an event reports has
// already happened in the account list (and the product account file); the
// events only tell the program what to refresh. A handler must not call back
// into the retrieval except Stop.
#include <string>

namespace quillon {

class RequesterEvents {
public:
    virtual ~RequesterEvents() = default;

    // A site is being processed: its result row (result empty) is new at
    // the top of the result list.
    virtual void SiteStarted(const std::string& /*site*/) {}
    // The site's result: "Done" (its account row got the Requested date and
    // was unticked, the product account file was written) or "Not Found".
    virtual void SiteFinished(const std::string& /*site*/, const std::string& /*result*/) {}
    // An account read from an answer page was stored and saved.
    virtual void AccountStored(const std::string& /*site*/) {}
    // The progress bar, 0 to 100.
    virtual void Progress(int /*percent*/) {}
    // The retrieval has ended; aborted when Stop ended it.
    virtual void Finished(bool /*aborted*/) {}
};

} // namespace quillon
