#pragma once
// Sends the error report archive to the report endpoint of the settings: a
// form POST to its /cgi-bin/mail2.cgi with the referrer /sendmail.htm on the
// same host, through the configured proxy (https with certificates checked).
// The archive travels Base64-encoded (MIME lines) and URL-encoded in the
// Message field. A report counts as sent only when the endpoint answered
// with a success status and at least one line.
//
// Send() runs on the calling thread; Abort() may be called from any thread.
#include <ctime>
#include <string>
#include <string_view>

#include "core/net/HttpClient.h"

namespace quillon {

struct ErrorReportMessage {
    std::string productName;
    std::string generalEmail; // the product's general e-mail address (To)
    std::string firstName; // the contact's
    std::string lastName;
    std::tm date{}; // today
};

class ErrorReportSender {
public:
    static constexpr std::string_view kPath = "/cgi-bin/mail2.cgi";
    static constexpr std::string_view kRefererPath = "/sendmail.htm";
    static constexpr std::string_view kSent =
        "The Error Report has been successfully sent to Quillon support team. Thank you very much for your "
        "feedback.";
    static constexpr std::string_view kNotConfigured =
        "No error report address is configured, so no report can be sent. Set the report address and the "
        "sender address (Error_Report_URL and Error_Report_Sender in Prefs.ini) to send reports; "
        "the archive can be saved on this machine instead.";

    // The endpoint's origin ("https://host:port"); empty when the address is
    // not an http or https address.
    static std::string Origin(std::string_view address);
    // Base64 in lines of 76 characters, each ended by CR LF.
    static std::string Base64Mime(std::string_view bytes);
    // The form body: From, To, FromName, Subject and Message, only the
    // archive part URL-encoded (blanks as "+").
    static std::string FormBody(std::string_view sender, const ErrorReportMessage& message,
                                std::string_view archiveBytes);

    explicit ErrorReportSender(HttpClientConfig config);
    // Posts body to the endpoint; true when the report was accepted. *error
    // says why not.
    bool Send(std::string_view endpoint, const std::string& body, std::string* error);
    void Abort() { http_.Abort(); }

private:
    HttpClient http_;
};

} // namespace quillon
