#pragma once
// The CAPTCHA request queue: the page appends refresh and submit requests,
// the worker serves them one at a time in the order they came. A request
// stays at the front of the queue until the worker has served it.
//
// Request texts are "<REFRESH>site</REFRESH>" and "<SUBMIT>site</SUBMIT>";
// a submit carries the code typed for it when the button was pressed.
//
// Threads: every member may be called from any thread. The worker waits on
// a condition variable for the next request; Stop() wakes it and drops
// whatever is still queued.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/TextHelpers.h"

namespace quillon {

class CaptchaRequests {
public:
    enum class Kind {
        None,
        Refresh,
        Submit
    };

    struct Request {
        std::uint64_t id = 0; // unique within the queue's life
        std::string text; // "<REFRESH>site</REFRESH>" or "<SUBMIT>site</SUBMIT>"
        std::string code; // the typed code of a submit (code page bytes)

        Kind kind() const { return KindOf(text); }
        std::string site() const { return SiteOf(text); }
    };

    static std::string RefreshText(std::string_view site);
    static std::string SubmitText(std::string_view site);
    // Refresh when the text holds "<REFRESH", else Submit when it holds
    // "<SUBMIT" (letter case ignored), else None.
    static Kind KindOf(std::string_view text);
    // The text between the first '>' and the next '<' ("" without them).
    static std::string SiteOf(std::string_view text);

    // Empties the queue and accepts requests again (the stage starts).
    void Reset();
    // Appends a request; ignored after Stop() until Reset().
    void AppendRefresh(std::string_view site);
    void AppendSubmit(std::string_view site, std::string code);
    void Append(std::string text, std::string code = {});

    // Waits until a request is queued and gives a copy of the first one
    // (it stays queued); nullopt once Stop() has been called.
    std::optional<Request> WaitFirst();
    // Removes the served request when it is still the first one.
    void RemoveServed(std::uint64_t id);
    // Wakes the worker for good and drops what is queued.
    void Stop();
    bool Stopped() const;

    // The queued texts, first first.
    Lines Texts() const;
    std::size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Request> queue_;
    std::uint64_t nextId_ = 1;
    bool stopped_ = false;
};

} // namespace quillon
