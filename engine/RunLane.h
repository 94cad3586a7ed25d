#pragma once
// One lane of a submission run: the HTTP client and composer its sites use
// one after another, and the state Skip and Stop look at while a site runs.
// With Parallel sites above 1 the run has one lane per worker thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/net/HttpClient.h"
#include "engine/EmailPageAction.h"
#include "engine/RequestComposer.h"
#include "engine/SubmissionRun.h"

namespace quillon {

struct SubmissionRun::Lane {
    explicit Lane(const HttpClientConfig& config) : client(config), composer(client) {}
    HttpClient client;
    RequestComposer composer;
    // Guarded by the run's mutex.
    std::string site; // "" between sites
    std::uint64_t startedAt = 0; // order in which the lane's site started
    std::string word{kNone}; // the current result word
    bool timedOut = false;
    // A POST or an e-mail under way: Skip lets it finish (the site may
    // already hold what was sent) and the site ends after it.
    bool finishing = false;
    std::atomic<bool> ftpAbort{false};
    // The save of the lane's last finished site (RunSaver ticket): the
    // lane's next POST, e-mail or FTP page waits until it is written.
    std::uint64_t saved = 0;
    std::unique_ptr<EmailPageAction> mail; // made at the first e-mail page
};

} // namespace quillon
