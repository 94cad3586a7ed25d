/*
 * Turns a MailMessage into RFC 5322 text and hands it to libcurl as an SMTP upload. Send checks
 * the settings and addresses, builds the server URL, composes the message with Compose, then runs
 * one libcurl exchange that reads the composed text through ReadUpload. The abort_ flag is shared
 * with the progress callback, which lets Abort on another thread end the transfer. The error code,
 * error text and reply code are reset at the start of every Send and describe only the last call.
 */
#include "core/net/SmtpClient.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "core/net/CurlGlobal.h"

namespace quillon {
namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kHex = "0123456789ABCDEF";

// Standard Base64 with '=' padding; e.g. "Ma" packs to v = 0x4D6100, whose 6-bit groups 19, 22 and
// 4 give "TWE=".
std::string Base64(std::string_view data) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                     (static_cast<unsigned char>(data[i + 1]) << 8) | static_cast<unsigned char>(data[i + 2]);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One or two leftover bytes give two or three characters, padded to four with '='.
    if (i < data.size()) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < data.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Tab is the only control character allowed; DEL and every byte of a UTF-8 sequence (0x80 and up)
// make the text non-plain.
bool PlainAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x7F || (c < 0x20 && c != '\t')) return false;
    return true;
}

// Header text: control characters (CR and LF above all) become blanks, so
// that a text can never start a header of its own.
std::string HeaderSafe(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// RFC 2047 "B" words of at most 45 bytes of text each, never splitting a
// UTF-8 sequence, folded onto continuation lines.
std::string EncodeHeaderWords(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        size_t n = std::min<size_t>(45, text.size());
        while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        // Only reached when no lead byte was found within the first 45 bytes; the cut then falls
        // at 45 bytes anyway, so the loop still advances.
        if (n == 0) n = std::min<size_t>(45, text.size());
        if (!out.empty()) out += "\r\n ";
        out += "=?utf-8?B?" + Base64(text.substr(0, n)) + "?=";
        text.remove_prefix(n);
    }
    return out;
}

std::vector<std::string> BodyLines(std::string_view body) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Using <= keeps a final empty line: "a\n" gives {"a", ""} and an empty body gives one empty
    // line.
    while (start <= body.size()) {
        size_t lf = body.find('\n', start);
        std::string_view line =
            body.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

// Quoted-printable (RFC 2045) of one line, with soft breaks keeping encoded
// lines within 76 characters.
std::string QuotedPrintable(std::string_view line) {
    std::string out, current;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        std::string piece;
        // A blank at the end of a line is encoded, e.g. "a " becomes "a=20", because trailing
        // blanks may be stripped in transit; '=' always becomes "=3D".
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
            piece = static_cast<char>(c);
        } else {
            piece = {'=', kHex[c >> 4], kHex[c & 15]};
        }
        // 75 leaves room for the '=' of a soft break, so no encoded line exceeds 76 characters; an
        // escape is never split across lines.
        if (current.size() + piece.size() > 75) {
            out += current + "=\r\n";
            current.clear();
        }
        current += piece;
    }
    return out + current;
}

std::string DateHeader(std::time_t date) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    localtime_r(&date, &tm);
    // tm_gmtoff is in seconds east of UTC; in minutes, -330 gives sign '-' and "0530".
    long offset = tm.tm_gmtoff / 60;
    const char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, sign,
                  offset / 60, offset % 60);
    return buf;
}

struct Upload {
    std::string data;
    size_t offset = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<Upload*>(user);
    // Returning 0 once all of the data has been given tells libcurl the upload is complete.
    const size_t n = std::min(size * count, up->data.size() - up->offset);
    std::memcpy(buffer, up->data.data() + up->offset, n);
    up->offset += n;
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl stop the transfer, so a set abort_ ends Send with an error.
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

std::string RandomToken() {
    std::random_device rd;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x", rd(), rd(), rd());
    return buf;
}

} // namespace

SmtpClient::SmtpClient(SmtpSettings settings) : settings_(std::move(settings)) {}

bool SmtpClient::ValidAddress(std::string_view address) {
    if (address.empty() || address.size() > 254) return false;
    const size_t at = address.rfind('@');
    // The last '@' separates the parts, and both must be non-empty: "@host" and "user@" are
    // refused.
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
    for (unsigned char c : address) {
        if (c <= 0x20 || c >= 0x7F) return false;
        if (std::string_view("<>()[],;:\\\"").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string SmtpClient::Compose(const MailMessage& message, std::time_t date, std::string_view messageId) {
    std::string to;
    for (const auto& r : message.to) {
        if (!to.empty()) to += ", ";
        to += HeaderSafe(r);
    }
    const std::string subject = HeaderSafe(message.subject);
    const auto lines = BodyLines(message.body);
    bool plain = true;
    for (const auto& l : lines)
        if (!PlainAscii(l) || l.size() > 998) plain = false;

    std::string out;
    out += "Date: " + DateHeader(date) + "\r\n";
    out += "From: " + HeaderSafe(message.from) + "\r\n";
    out += "To: " + to + "\r\n";
    out += "Subject: " + (PlainAscii(subject) ? subject : EncodeHeaderWords(subject)) + "\r\n";
    out += "Message-ID: <" + HeaderSafe(messageId) + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += std::string("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable") + "\r\n";
    out += "\r\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        out += plain ? lines[i] : QuotedPrintable(lines[i]);
        out += "\r\n";
    }
    return out;
}

bool SmtpClient::Send(const MailMessage& message) {
    errorCode_ = 0;
    errorText_.clear();
    replyCode_ = 0;
    // Clearing abort_ here means an Abort made before this call does not cancel it.
    abort_ = false;
    auto fail = [this](int code, std::string text) {
        errorCode_ = code;
        errorText_ = std::move(text);
        return false;
    };
    if (settings_.server.empty()) return fail(kErrNoServer, "No SMTP server is set.");
    if (!ValidAddress(message.from)) return fail(kErrBadAddress, "Unusable sender address.");
    if (message.to.empty()) return fail(kErrBadAddress, "No recipient.");
    for (const auto& r : message.to)
        if (!ValidAddress(r)) return fail(kErrBadAddress, "Unusable recipient address.");

    // The server: a bare host (an IPv6 address is bracketed), or a host with
    // the smtp:// or smtps:// scheme; anything else in it is not accepted.
    std::string scheme = "smtp://";
    std::string host = settings_.server;
    for (std::string_view s : {"smtp://", "smtps://"}) {
        if (host.size() > s.size() && std::equal(s.begin(), s.end(), host.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            scheme = std::string(s);
            host.erase(0, s.size());
        }
    }
    while (!host.empty() && host.back() == '/') host.pop_back();
    if (host.empty() || host.find_first_of("/?#@ \t\r\n") != std::string::npos)
        return fail(kErrNoServer, "Unusable SMTP server name.");
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    const std::string url = scheme + host + ":" + std::to_string(settings_.port);

    // Safe to cut here because ValidAddress has already required an '@' with a non-empty domain
    // after it.
    const std::string domain = message.from.substr(message.from.rfind('@') + 1);
    Upload upload{Compose(message, std::time(nullptr), RandomToken() + "@" + domain)};

    EnsureCurlGlobalInit();
    CURL* h = curl_easy_init();
    if (!h) return fail(CURLE_FAILED_INIT, "Cannot start the SMTP client.");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* rcpt = nullptr;
    // Each recipient is wrapped in angle brackets for the envelope.
    for (const auto& r : message.to) rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());
    const std::string from = "<" + message.from + ">";

    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Limits libcurl to SMTP and SMTPS, so a server setting cannot make it speak another protocol.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // An empty proxy string makes libcurl ignore proxy environment variables, so mail always
    // connects directly and the HTTP proxy of the settings plays no part.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    // libcurl writes a detailed message here on failure; it must outlive curl_easy_perform.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings_.timeoutSeconds));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(settings_.timeoutSeconds));
    // The transfer-info callback is only called with progress enabled, and Abort depends on that
    // callback.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &abort_);
    // Credentials only over TLS; without them, TLS whenever offered.
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     settings_.auth ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_TRY));
    if (settings_.auth) {
        curl_easy_setopt(h, CURLOPT_USERNAME, settings_.login.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, settings_.password.c_str());
    }
    // Without a CA file, libcurl's default certificate store is used.
    if (!settings_.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings_.caFile.c_str());

    const CURLcode rc = curl_easy_perform(h);
    long reply = 0;
    // Read before curl_easy_cleanup, which frees the handle; a connection failure leaves it at 0.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
    replyCode_ = static_cast<int>(reply);
    curl_easy_cleanup(h);
    curl_slist_free_all(rcpt);
    if (rc != CURLE_OK) {
        // The error buffer is preferred when libcurl filled it; otherwise the generic text for the
        // code is used.
        std::string text = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        return fail(static_cast<int>(rc), std::move(text));
    }
    return true;
}

} // namespace quillon
