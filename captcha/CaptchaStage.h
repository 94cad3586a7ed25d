#pragma once
// The CAPTCHA page's logic without its widgets: six slots, each showing one
// site of the CAPTCHA list with its picture, the code the user types, a
// status text and a lamp; the big button ("Proceed" or "Next Page") and
// "Skip Captcha". Pressing a slot's buttons appends requests to the queue
// the worker serves; the worker's results come back through Ready,
// Complete and Failed. Whatever the page logs (a site's result, a site left
// unfinished) is given back as rows for the top of the main submit's Log
// and Details lists.
//
// Threads: the stage belongs to the thread of the page (the user-interface
// thread); only the request queue is shared with the worker.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "captcha/CaptchaRequests.h"
#include "core/text/TextHelpers.h"
#include "engine/RunLists.h"

namespace quillon {

enum class CaptchaLamp {
    Off,
    Yellow,
    Green,
    Grey,
    Red
};

struct CaptchaSlot {
    std::string title; // the site; "" for a slot not in use
    std::string status = "...";
    CaptchaLamp lamp = CaptchaLamp::Off;
    bool enabled = true; // code field, Submit and Refresh Image
    bool visible = true;
    std::filesystem::path image; // the picture shown; empty for none
    std::string code; // the code field (code page bytes)

    bool operator==(const CaptchaSlot&) const = default;
};

// One log entry: a row for the Log list and one for the Details list.
struct CaptchaLogRow {
    LogRow log;
    DetailRow detail;

    bool operator==(const CaptchaLogRow&) const = default;
};

class CaptchaStage {
public:
    static constexpr int kSlots = 6;

    // Status texts.
    static constexpr std::string_view kShown = "...";
    static constexpr std::string_view kRefreshing = "Refreshing...";
    static constexpr std::string_view kReady = "Ready";
    static constexpr std::string_view kSubmitting = "Submitting...";
    static constexpr std::string_view kComplete = "Complete";
    static constexpr std::string_view kFailed = "Failed";
    // Button captions.
    static constexpr std::string_view kProceed = "Proceed";
    static constexpr std::string_view kNextPage = "Next Page";
    // Results of log rows.
    static constexpr std::string_view kDoneResult = "Done";
    static constexpr std::string_view kFailedResult = "Failed";
    static constexpr std::string_view kSkippedResult = "Skipped";
    // The action of the rows for sites beyond the page that Skip Captcha logs.
    static constexpr std::string_view kSkippedAction = "Submitting program information";
    static constexpr std::string_view kHint =
        "Download archives listed below are protected with CAPTCHA mechanism. Please recognize the text in image "
        "box and enter the recognized code for each site. Once you're done with all sites listed below, proceed "
        "with either \"Next Page\" or \"Proceed\" button.";
    static constexpr std::string_view kSkipQuestion =
        "Are you sure you want to skip CAPTCHA recognition and finish the submission?";

    explicit CaptchaStage(CaptchaRequests& requests);

    // The stage starts: the queue is emptied, the stage is active and the
    // first page of sites is shown (their pictures requested).
    void Start(const Lines& captchaSites);
    bool Active() const { return active_; }

    // Shows the first six entries of the CAPTCHA list and requests a fresh
    // picture for each.
    void Show();

    // The slot's buttons (k from 0 to 5); ignored for a disabled or unused
    // slot. Submit sends the code the slot holds at this moment.
    void Refresh(int k);
    void Submit(int k);
    // The user typed in slot k's code field.
    void SetCode(int k, std::string code);

    // The worker's results. Every slot titled with the site changes.
    // image: the picture file, empty when the download gave nothing.
    // action is the run's last action text.
    void Ready(const std::string& site, const std::filesystem::path& image, const std::string& action = {});
    // A submit ended; action is the run's last action text.
    std::vector<CaptchaLogRow> Complete(const std::string& site, const std::string& action);
    std::vector<CaptchaLogRow> Failed(const std::string& site, const std::string& action);

    // A "Skipped" row for every visible slot, in slot order, whose status is
    // neither "Complete" nor "Failed". Its action is the last action a
    // CAPTCHA run reported ("Submitting program information" before any).
    std::vector<CaptchaLogRow> RecordSkipped() const;
    // "Next Page": the page's unfinished sites are skipped, the first six
    // entries leave the list and the rest is shown.
    std::vector<CaptchaLogRow> NextPage();
    // "Proceed" on the last page: unfinished sites skipped, the stage ends
    // and the queue stops (what it held is dropped).
    std::vector<CaptchaLogRow> Proceed();
    // "Skip Captcha" answered Yes: as Proceed, and every entry after the
    // first six is logged as skipped too.
    std::vector<CaptchaLogRow> SkipCaptcha();

    const std::array<CaptchaSlot, kSlots>& Slots() const { return slots_; }
    const CaptchaSlot& Slot(int k) const { return slots_.at(static_cast<size_t>(k)); }
    const std::string& ButtonCaption() const { return button_; }
    bool SkipVisible() const { return skipVisible_; }
    const Lines& Sites() const { return sites_; }

    // A Log row and a Details row stamped with the clock time now.
    static CaptchaLogRow MakeRow(const std::string& site, std::string_view action, std::string_view result);

private:
    void Finish();
    std::vector<CaptchaLogRow> Served(const std::string& site, const std::string& action, bool done);
    bool Usable(int k) const;

    CaptchaRequests& requests_;
    Lines sites_;
    std::array<CaptchaSlot, kSlots> slots_{};
    std::string button_{kProceed};
    bool skipVisible_ = false;
    bool active_ = false;
    std::string lastAction_;
};

} // namespace quillon
