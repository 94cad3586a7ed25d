#pragma once
// The action of an e-mail page (kind word "EMAIL"): the page's message is
// sent through the SMTP server of the settings, and the site counts as
// submitted only when the server accepted it.
//
// What the run does with the outcome:
//   accepted: the page result cell becomes outcome.pageResult ("Done", or
//     "Exists" when the site's result word is "Exists"), its DetailResult
//     line is written, and the site ends as successful (Log row "Done",
//     VersionSubmitted, Submitted, MustBeChecked emptied); no Result.txt line.
//   not accepted: the page ends with -2 as a failed page (result
//     outcome.pageResult, "Failed") and the site's error text is
//     outcome.errorText, "Error sending e-mail."; outcome.reason (never a
//     password) goes to the run's diagnostic log.
// A page whose status text asks for account creation, or that failed to
// load, never reaches the action (the run ends it with -2 itself, with the
// same error text).
#include <functional>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "core/net/SmtpClient.h"
#include "core/text/TextHelpers.h"
#include "engine/RunLists.h"
#include "engine/ScriptPage.h"

namespace quillon {

class ProductRecord;

struct EmailPageOutcome {
    bool accepted = false;
    std::string pageResult; // "Done", "Exists" or "Failed"
    std::string errorText; // "Error sending e-mail." when not accepted
    std::string reason; // the client's account of a failure
};

class EmailPageAction {
public:
    static constexpr std::string_view kErrorText = "Error sending e-mail.";

    // Substitutes the template variables of a page text (the run binds
    // SubstituteBytes to its variable context).
    using Substitute = std::function<std::u16string(std::string_view text)>;

    // The SMTP part of the settings; caFile as SmtpSettings::caFile.
    static SmtpSettings SmtpSettingsFrom(const Settings& settings, std::string caFile = {});
    // The sender of a product's e-mail pages: its contact e-mail, else the
    // author's, else the general one; empty when none is set.
    static std::string SenderOf(const ProductRecord& record);
    // The message of a page: to the page's recipient, with its subject and
    // body lines (both with the variables substituted; a null substitute
    // only widens the code page bytes), from sender; texts in UTF-8.
    static MailMessage MessageOf(const ScriptPage& page, const std::string& sender,
                                 const Substitute& substitute);

    EmailPageAction(const Settings& settings, std::string caFile = {});

    // Runs the action: the e-mail pages statistic goes up by one, the message
    // is sent, and the outcome says what the site gets. resultWord is the
    // site's current result word.
    EmailPageOutcome Run(const ScriptPage& page, const std::string& sender, const Substitute& substitute,
                         std::string_view resultWord, RunStatistics& statistics);

    // Sends a message whose texts are ready (code page bytes, variables
    // already substituted): the same outcome as Run, without counting the
    // statistic.
    EmailPageOutcome Send(std::string_view recipient, std::string_view subject, const Lines& body,
                          const std::string& sender, std::string_view resultWord = "None");

    // Ends a running send (Stop); any thread.
    void Abort() { client_.Abort(); }

private:
    EmailPageOutcome Deliver(const MailMessage& message, std::string_view resultWord);

    bool configured_;
    std::string settingsProblem_;
    SmtpClient client_;
};

} // namespace quillon
