// The request queue and the CAPTCHA page's rules: paging past six sites,
// the slot states, the codes sent with submits and the rows logged for
// finished and unfinished sites.
#include <gtest/gtest.h>

#include <thread>

#include "captcha/CaptchaStage.h"

namespace quillon {
namespace {

// Numbered from 1, e.g. Names(3) gives Site1, Site2 and Site3.
Lines Names(int n) {
    Lines names;
    for (int i = 1; i <= n; ++i) names.push_back("Site" + std::to_string(i));
    return names;
}

// The queue texts expected for the given sites, e.g. {"A"} gives {"<REFRESH>A</REFRESH>"}.
Lines RefreshTexts(const Lines& sites) {
    Lines texts;
    for (const auto& s : sites) texts.push_back(CaptchaRequests::RefreshText(s));
    return texts;
}

// Site and result of each Log row; site, action and result of each Details
// row, checking that both rows of an entry agree.
std::vector<std::string> Rows(const std::vector<CaptchaLogRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        EXPECT_EQ(r.log.site, r.detail.site);
        EXPECT_EQ(r.log.result, r.detail.result);
        EXPECT_EQ(r.log.time, r.detail.time);
        // Every row's time must be eight characters long.
        EXPECT_EQ(r.log.time.size(), 8u) << r.log.time;
        out.push_back(r.detail.site + " | " + r.detail.action + " | " + r.detail.result);
    }
    return out;
}

// Tag names match in any letter case. An empty element gives an empty site, and a missing closing
// tag keeps the kind but gives no site. Text with no tag is Kind::None.
TEST(CaptchaRequestsTest, KindAndSiteOfRequestTexts) {
    struct Case {
        std::string text;
        CaptchaRequests::Kind kind;
        std::string site;
    };
    const std::vector<Case> cases = {
        {"<REFRESH>PixelSoft</REFRESH>", CaptchaRequests::Kind::Refresh, "PixelSoft"},
        {"<SUBMIT>Soft Hub 2</SUBMIT>", CaptchaRequests::Kind::Submit, "Soft Hub 2"},
        {"<submit>lower</submit>", CaptchaRequests::Kind::Submit, "lower"},
        {"<Refresh>Mixed</Refresh>", CaptchaRequests::Kind::Refresh, "Mixed"},
        {"<REFRESH></REFRESH>", CaptchaRequests::Kind::Refresh, ""},
        {"<SUBMIT>no end", CaptchaRequests::Kind::Submit, ""},
        {"plain text", CaptchaRequests::Kind::None, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptchaRequests::KindOf(c.text), c.kind) << c.text;
        EXPECT_EQ(CaptchaRequests::SiteOf(c.text), c.site) << c.text;
    }
    EXPECT_EQ(CaptchaRequests::RefreshText("A"), "<REFRESH>A</REFRESH>");
    EXPECT_EQ(CaptchaRequests::SubmitText("A"), "<SUBMIT>A</SUBMIT>");
}

TEST(CaptchaRequestsTest, WaiterWakesForAppendAndStopDropsTheQueue) {
    CaptchaRequests q;
    std::optional<CaptchaRequests::Request> got;
    // The thread blocks in WaitFirst until AppendSubmit wakes it; join then makes got safe to
    // read.
    std::thread waiter([&] { got = q.WaitFirst(); });
    q.AppendSubmit("PixelSoft", "K7Q2");
    waiter.join();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->kind(), CaptchaRequests::Kind::Submit);
    EXPECT_EQ(got->site(), "PixelSoft");
    EXPECT_EQ(got->code, "K7Q2");
    // The request stays queued until served; only its own id removes it.
    q.AppendRefresh("Other");
    EXPECT_EQ(q.Size(), 2u);
    q.RemoveServed(got->id + 1);
    EXPECT_EQ(q.Size(), 2u);
    q.RemoveServed(got->id);
    EXPECT_EQ(q.Texts(), Lines{"<REFRESH>Other</REFRESH>"});

    // Stop wakes a waiter with nothing, drops the queue and refuses more.
    CaptchaRequests empty;
    // none starts out holding a value, so has_value being false proves that WaitFirst returned
    // nothing after Stop.
    std::optional<CaptchaRequests::Request> none = CaptchaRequests::Request{};
    std::thread blocked([&] { none = empty.WaitFirst(); });
    empty.Stop();
    blocked.join();
    EXPECT_FALSE(none.has_value());
    q.Stop();
    EXPECT_EQ(q.Size(), 0u);
    // After Stop, appends are ignored and WaitFirst returns at once with nothing, until Reset
    // opens the queue again.
    q.AppendRefresh("Late");
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_FALSE(q.WaitFirst().has_value());
    q.Reset();
    q.AppendRefresh("Again");
    EXPECT_EQ(q.Texts(), Lines{"<REFRESH>Again</REFRESH>"});
}

TEST(CaptchaStageTest, ShowingAPageOfSites) {
    struct Case {
        int sites;
        std::string caption;
        bool skip;
        int visible;
    };
    // Seven or more sites switch the button to Next Page and show Skip Captcha, with six slots
    // filled; six or fewer fit on one page.
    for (const Case& c : std::vector<Case>{{1, "Proceed", false, 1},
                                           {6, "Proceed", false, 6},
                                           {7, "Next Page", true, 6},
                                           {13, "Next Page", true, 6}}) {
        SCOPED_TRACE(c.sites);
        CaptchaRequests q;
        CaptchaStage stage(q);
        // A stale request queued before Start; the check below expects only the refreshes of the
        // shown sites, so Start must clear it.
        q.AppendRefresh("left over from before");
        stage.Start(Names(c.sites));
        EXPECT_TRUE(stage.Active());
        EXPECT_EQ(stage.ButtonCaption(), c.caption);
        EXPECT_EQ(stage.SkipVisible(), c.skip);
        const Lines all = Names(c.sites);
        const Lines shown(all.begin(), all.begin() + c.visible);
        // Every shown slot asks for its picture at once, in slot order.
        EXPECT_EQ(q.Texts(), RefreshTexts(shown));
        for (int k = 0; k < CaptchaStage::kSlots; ++k) {
            const CaptchaSlot& slot = stage.Slot(k);
            EXPECT_EQ(slot.visible, k < c.visible) << k;
            EXPECT_EQ(slot.title, k < c.visible ? shown[k] : "") << k;
            EXPECT_EQ(slot.status, k < c.visible ? "Refreshing..." : "...") << k;
            EXPECT_EQ(slot.lamp, k < c.visible ? CaptchaLamp::Yellow : CaptchaLamp::Off) << k;
            // A shown slot is disabled while its picture is on its way; unused slots are left
            // enabled.
            EXPECT_EQ(slot.enabled, k >= c.visible) << k;
        }
    }
}

TEST(CaptchaStageTest, NextPageSkipsTheUnfinishedAndShowsTheRest) {
    CaptchaRequests q;
    CaptchaStage stage(q);
    // Site1 finishes and Site2 gets a picture, so Next Page must leave Site1 out and skip Site2 to
    // Site6.
    stage.Start(Names(7));
    stage.Ready("Site1", "/tmp/Site1.png", "Loading the CAPTCHA image");
    stage.SetCode(0, "AB12");
    stage.Submit(0);
    EXPECT_EQ(Rows(stage.Complete("Site1", "Sending program information")),
              (std::vector<std::string>{"Site1 | Sending program information | Done"}));
    stage.Ready("Site2", "/tmp/Site2.png", "Loading the CAPTCHA image");

    // As the rows show, the unfinished sites carry the action of the latest Ready, Complete or
    // Failed call, here Site2's "Loading the CAPTCHA image", even for sites that never got a
    // picture.
    const auto rows = Rows(stage.NextPage());
    std::vector<std::string> expected;
    for (int i = 2; i <= 6; ++i)
        expected.push_back("Site" + std::to_string(i) + " | Loading the CAPTCHA image | Skipped");
    EXPECT_EQ(rows, expected);
    // The seventh site alone, with Proceed and no Skip Captcha.
    EXPECT_EQ(stage.Sites(), Lines{"Site7"});
    EXPECT_EQ(stage.ButtonCaption(), "Proceed");
    EXPECT_FALSE(stage.SkipVisible());
    EXPECT_EQ(stage.Slot(0).title, "Site7");
    EXPECT_EQ(stage.Slot(0).status, "Refreshing...");
    // A slot reused for the new page starts with no image and no code.
    EXPECT_TRUE(stage.Slot(0).image.empty());
    EXPECT_TRUE(stage.Slot(0).code.empty());
    for (int k = 1; k < CaptchaStage::kSlots; ++k) EXPECT_FALSE(stage.Slot(k).visible) << k;
    EXPECT_EQ(q.Texts().back(), "<REFRESH>Site7</REFRESH>");
    EXPECT_TRUE(stage.Active());
}

TEST(CaptchaStageTest, SlotStatesAndTheCodeSentWithASubmit) {
    CaptchaRequests q;
    CaptchaStage stage(q);
    stage.Start({"PixelSoft", "Other"});
    // Buttons of a slot waiting for the worker do nothing.
    stage.Submit(0);
    stage.Refresh(0);
    EXPECT_EQ(q.Size(), 2u);

    stage.Ready("PixelSoft", "/run/PixelSoft.png");
    CaptchaSlot slot = stage.Slot(0);
    EXPECT_EQ(slot.status, "Ready");
    EXPECT_EQ(slot.lamp, CaptchaLamp::Green);
    EXPECT_TRUE(slot.enabled);
    EXPECT_EQ(slot.image, "/run/PixelSoft.png");
    EXPECT_EQ(stage.Slot(1).status, "Refreshing...");

    // The code typed when Submit is pressed travels with the request.
    stage.SetCode(0, "X9Y8");
    stage.Submit(0);
    // The code is captured at Submit; changing it afterwards does not change the queued request.
    stage.SetCode(0, "changed later");
    // WaitFirst returns the front without removing it, so each request must be removed by its id
    // before the next one can be seen.
    auto request = q.WaitFirst();
    q.RemoveServed(request->id); // PixelSoft's refresh
    q.RemoveServed(q.WaitFirst()->id); // Other's refresh
    request = q.WaitFirst();
    EXPECT_EQ(request->text, "<SUBMIT>PixelSoft</SUBMIT>");
    EXPECT_EQ(request->code, "X9Y8");
    EXPECT_EQ(stage.Slot(0).status, "Submitting...");
    EXPECT_EQ(stage.Slot(0).lamp, CaptchaLamp::Yellow);
    EXPECT_FALSE(stage.Slot(0).enabled);

    // A wrong code: Failed, and the slot can be used again; an empty code
    // is still sent (the site decides).
    EXPECT_EQ(Rows(stage.Failed("PixelSoft", "Sending program information")),
              (std::vector<std::string>{"PixelSoft | Sending program information | Failed"}));
    EXPECT_EQ(stage.Slot(0).status, "Failed");
    EXPECT_EQ(stage.Slot(0).lamp, CaptchaLamp::Red);
    EXPECT_TRUE(stage.Slot(0).enabled);
    q.RemoveServed(request->id);
    stage.SetCode(0, "");
    stage.Submit(0);
    // Both calls see the same request, because nothing was removed in between.
    EXPECT_EQ(q.WaitFirst()->text, "<SUBMIT>PixelSoft</SUBMIT>");
    EXPECT_EQ(q.WaitFirst()->code, "");

    EXPECT_EQ(Rows(stage.Complete("PixelSoft", "Sending program information")).size(), 1u);
    EXPECT_EQ(stage.Slot(0).status, "Complete");
    EXPECT_EQ(stage.Slot(0).lamp, CaptchaLamp::Grey);
    EXPECT_FALSE(stage.Slot(0).enabled);
    // A result for a site not on the page changes no slot.
    stage.Ready("Elsewhere", "/run/Elsewhere.png");
    EXPECT_EQ(stage.Slot(1).status, "Refreshing...");
}

TEST(CaptchaStageTest, ProceedLogsTheUnfinishedSitesAndEndsTheStage) {
    CaptchaRequests q;
    CaptchaStage stage(q);
    stage.Start({"A", "B", "C"});
    stage.Ready("A", "");
    stage.Ready("B", "");
    // Only C gets an action, and it then completes; Complete's "Sending program information" is
    // the action the skipped rows inherit below.
    stage.Ready("C", "", "Loading the CAPTCHA image");
    stage.Submit(2);
    const auto done = Rows(stage.Complete("C", "Sending program information"));
    EXPECT_EQ(done, std::vector<std::string>{"C | Sending program information | Done"});
    // This queues a refresh for B, which Proceed must discard.
    stage.Refresh(1); // a request still waiting is dropped by Proceed
    EXPECT_EQ(Rows(stage.Proceed()), (std::vector<std::string>{"A | Sending program information | Skipped",
                                                               "B | Sending program information | Skipped"}));
    EXPECT_FALSE(stage.Active());
    EXPECT_TRUE(q.Stopped());
    EXPECT_EQ(q.Size(), 0u);
    // Results that arrive late change nothing and log nothing.
    EXPECT_TRUE(stage.Failed("A", "x").empty());
    EXPECT_EQ(stage.Slot(0).status, "Ready");
    EXPECT_TRUE(stage.Proceed().empty());
}

TEST(CaptchaStageTest, SkipCaptchaLogsTheWholeRestOfTheList) {
    CaptchaRequests q;
    CaptchaStage stage(q);
    // Nine sites: one page of six and three more beyond it.
    stage.Start(Names(9));
    stage.Ready("Site1", "");
    stage.Submit(0);
    stage.Complete("Site1", "Sending program information");
    stage.Ready("Site2", "");
    stage.Submit(1);
    stage.Failed("Site2", "Wrong code page");
    // Site1 (complete) and Site2 (failed, already logged by Failed) get no row. Site3 to Site6 on
    // the page take the latest action, "Wrong code page", and Site7 to Site9, never shown, are
    // logged with "Submitting program information".
    const auto rows = Rows(stage.SkipCaptcha());
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Site3 | Wrong code page | Skipped", "Site4 | Wrong code page | Skipped",
                        "Site5 | Wrong code page | Skipped", "Site6 | Wrong code page | Skipped",
                        "Site7 | Submitting program information | Skipped",
                        "Site8 | Submitting program information | Skipped",
                        "Site9 | Submitting program information | Skipped"}));
    // Skipping ends the stage and empties the queue, as Proceed does.
    EXPECT_FALSE(stage.Active());
    EXPECT_EQ(q.Size(), 0u);
}

} // namespace
} // namespace quillon
