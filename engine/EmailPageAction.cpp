#include "engine/EmailPageAction.h"

#include <charconv>

#include "catalogue/ProductRecord.h"
#include "core/text/CodePage.h"

namespace quillon {
namespace {

// Blanks and tabs around a setting or page value removed.
std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The port setting as a number; 0 when it is not one from 1 to 65535.
int PortOf(std::string_view text) {
    const std::string t = Trimmed(text);
    int port = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), port);
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || port < 1 || port > 65535) return 0;
    return port;
}

} // namespace

SmtpSettings EmailPageAction::SmtpSettingsFrom(const Settings& settings, std::string caFile) {
    SmtpSettings s;
    s.server = Trimmed(settings.SMTP_Server);
    s.port = PortOf(settings.SMTP_Port);
    s.auth = settings.SMTP_Auth;
    s.login = settings.SMTP_Login;
    s.password = settings.SMTP_Password;
    s.caFile = std::move(caFile);
    return s;
}

std::string EmailPageAction::SenderOf(const ProductRecord& record) {
    for (const std::string* address : {&record.Contact_Email, &record.Author_Email, &record.General_Email}) {
        std::string a = Trimmed(*address);
        if (!a.empty()) return a;
    }
    return {};
}

MailMessage EmailPageAction::MessageOf(const ScriptPage& page, const std::string& sender,
                                       const Substitute& substitute) {
    auto text = [&](std::string_view bytes) {
        return WideToUtf8(substitute ? substitute(bytes) : ToWide(bytes));
    };
    MailMessage m;
    m.from = sender;
    m.to = {Trimmed(page.address)};
    m.subject = text(page.subject);
    for (size_t i = 0; i < page.body.size(); ++i) {
        if (i) m.body += "\r\n";
        m.body += text(page.body[i]);
    }
    return m;
}

EmailPageAction::EmailPageAction(const Settings& settings, std::string caFile)
    : configured_(false), client_(SmtpSettingsFrom(settings, std::move(caFile))) {
    const SmtpSettings s = SmtpSettingsFrom(settings);
    if (s.server.empty())
        settingsProblem_ = "No SMTP server is set in the preferences.";
    else if (s.port == 0)
        settingsProblem_ = "The SMTP port of the preferences is not a port number.";
    else
        configured_ = true;
}

EmailPageOutcome EmailPageAction::Run(const ScriptPage& page, const std::string& sender,
                                      const Substitute& substitute, std::string_view resultWord,
                                      RunStatistics& statistics) {
    ++statistics[RunStatistics::EmailPages];
    return Deliver(MessageOf(page, sender, substitute), resultWord);
}

EmailPageOutcome EmailPageAction::Send(std::string_view recipient, std::string_view subject,
                                       const Lines& body, const std::string& sender,
                                       std::string_view resultWord) {
    MailMessage m;
    m.from = sender;
    m.to = {Trimmed(recipient)};
    m.subject = CodePageToUtf8(subject);
    for (size_t i = 0; i < body.size(); ++i) {
        if (i) m.body += "\r\n";
        m.body += CodePageToUtf8(body[i]);
    }
    return Deliver(m, resultWord);
}

EmailPageOutcome EmailPageAction::Deliver(const MailMessage& message, std::string_view resultWord) {
    EmailPageOutcome outcome;
    auto failed = [&](std::string reason) {
        outcome.pageResult = "Failed";
        outcome.errorText = std::string(kErrorText);
        outcome.reason = std::move(reason);
        return outcome;
    };
    if (!configured_) return failed(settingsProblem_);
    if (message.from.empty()) return failed("The product has no e-mail address to send from.");
    if (!client_.Send(message))
        return failed("SMTP: " + client_.ErrorText() +
                      (client_.ReplyCode() ? " (reply " + std::to_string(client_.ReplyCode()) + ")" : ""));
    outcome.accepted = true;
    outcome.pageResult = resultWord == "Exists" ? "Exists" : "Done";
    return outcome;
}

} // namespace quillon
