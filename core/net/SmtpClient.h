#pragma once
// Sends one e-mail message through an SMTP server, on libcurl.
//
// Security: STARTTLS is used whenever the server offers it (and the server's
// certificate must then be valid); a server that offers it with a bad
// certificate gets nothing. When the settings ask for authentication the
// message goes only over TLS, so that the login and password never travel in
// the clear: a server without STARTTLS is then refused before any AUTH.
// Passwords never appear in error texts.
//
// Threads: Send() runs on the calling thread and returns when the exchange
// has ended; Abort() may be called from any thread and ends it promptly.
#include <atomic>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct SmtpSettings {
    // Host name or address; "smtps://host" asks for TLS from the first byte
    // (port 465), "smtp://host" or a bare host for STARTTLS when offered.
    std::string server;
    int port = 25;
    bool auth = false;
    std::string login;
    std::string password;
    // When set, the certificate authorities of this PEM file are the ones
    // trusted (tests use it for their own server).
    std::string caFile;
    // Seconds allowed for connecting and for every server reply.
    int timeoutSeconds = 30;
};

// Texts are UTF-8.
struct MailMessage {
    std::string from; // envelope sender and From header
    std::vector<std::string> to; // envelope recipients and To header
    std::string subject;
    std::string body; // lines separated by CR LF or LF
};

class SmtpClient {
public:
    // Error codes besides libcurl's CURLcode values (0 = success).
    static constexpr int kErrNoServer = 1101; // no server configured
    static constexpr int kErrBadAddress = 1102; // sender or a recipient unusable

    explicit SmtpClient(SmtpSettings settings);

    // Sends message; true when the server accepted it for delivery (its
    // answer to the end of the data was 250).
    bool Send(const MailMessage& message);
    // Ends a running Send at once (any thread). The next Send works again.
    void Abort() { abort_ = true; }

    int ErrorCode() const { return errorCode_; }
    const std::string& ErrorText() const { return errorText_; }
    // The last SMTP reply code the server gave (250, 550, ...); 0 when none.
    int ReplyCode() const { return replyCode_; }

    // An address usable in the envelope: local part "@" domain, printable
    // ASCII without blanks or any of  <>()[],;:\"  at most 254 characters.
    static bool ValidAddress(std::string_view address);
    // The message as sent: Date, From, To, Subject (RFC 2047 encoded when not
    // plain ASCII; control characters become blanks), Message-ID,
    // MIME-Version, Content-Type text/plain; charset=utf-8, and a body in
    // 7bit (plain ASCII, lines of at most 998 bytes) or quoted-printable.
    static std::string Compose(const MailMessage& message, std::time_t date, std::string_view messageId);

private:
    SmtpSettings settings_;
    std::atomic<bool> abort_{false};
    int errorCode_ = 0;
    std::string errorText_;
    int replyCode_ = 0;
};

} // namespace quillon
