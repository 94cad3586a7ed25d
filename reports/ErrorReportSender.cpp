/*
 * Builds and posts the error report. Origin reduces the configured address to its scheme and host
 * part, and Base64Mime encodes the archive bytes. FormBody wraps the archive in the mail form
 * fields. Send posts that body to the origin plus kPath, with the origin plus kRefererPath as
 * referrer, through the owned HttpClient. It reports success only for a completed request with a
 * 2xx status and a non-empty answer.
 */
#include "reports/ErrorReportSender.h"

#include <cstdio>

#include "core/text/TextHelpers.h"

namespace quillon {

std::string ErrorReportSender::Origin(std::string_view address) {
    const auto scheme = address.find("://");
    if (scheme == std::string_view::npos) return {};
    const std::string_view name = address.substr(0, scheme);
    if (!SameTextNoCase(name, "http") && !SameTextNoCase(name, "https")) return {};
    const auto end = address.find_first_of("/?#", scheme + 3);
    const std::string_view origin = address.substr(0, end);
    if (origin.size() <= scheme + 3) return {};
    // Blanks, control characters and DEL anywhere in the origin make the address unusable.
    for (char c : origin)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return {};
    return std::string(origin);
}

std::string ErrorReportSender::Base64Mime(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
    std::size_t column = 0;
    const auto put = [&](char c) {
        out += c;
        // A CR LF is inserted after every 76th character.
        if (++column == 76) {
            out += "\r\n";
            column = 0;
        }
    };
    std::size_t i = 0;
    // Each full group of three bytes becomes four characters.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) put(kAlphabet[(n >> shift) & 63]);
    }
    // The tail is padded: one leftover byte gives two characters plus "==", two bytes give three
    // plus "=".
    if (i < bytes.size()) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        put(kAlphabet[(n >> 18) & 63]);
        put(kAlphabet[(n >> 12) & 63]);
        put(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        put('=');
    }
    // A last partial line also ends with CR LF; empty input gives an empty string.
    if (column != 0) out += "\r\n";
    return out;
}

std::string ErrorReportSender::FormBody(std::string_view sender, const ErrorReportMessage& message,
                                        std::string_view archiveBytes) {
    char date[48];
    // Day.month.year: tm_mon counts from 0 and tm_year from 1900.
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", message.date.tm_mday, message.date.tm_mon + 1,
                  message.date.tm_year + 1900);
    std::string name = message.firstName;
    if (!message.lastName.empty()) name += " " + message.lastName;
    // Only the archive part is URL-encoded; the sender, address, names and product name are joined
    // as they are.
    return "From=" + std::string(sender) + "&To=" + message.generalEmail + "&FromName=" + name +
           "&Subject=Error Report&Message=Product Name: " + message.productName + "\nDate: " + date + "\n\n" +
           UrlEncode(Base64Mime(archiveBytes), false);
}

ErrorReportSender::ErrorReportSender(HttpClientConfig config) : http_(std::move(config)) {}

bool ErrorReportSender::Send(std::string_view endpoint, const std::string& body, std::string* error) {
    const std::string origin = Origin(endpoint);
    if (origin.empty()) {
        if (error) *error = "the report address is not an http or https address";
        return false;
    }
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = origin + std::string(kPath);
    request.referer = origin + std::string(kRefererPath);
    request.body = body;
    // The timeout is long, and the answer is capped at 1 MiB.
    request.timeoutSeconds = 999;
    request.maxAnswerBytes = 1024 * 1024;
    const HttpResult result = http_.Perform(request);
    if (result.outcome != HttpOutcome::Completed) {
        if (error) *error = result.error.empty() ? "no answer" : result.error;
        return false;
    }
    // Any status outside 200..299 counts as a refusal, even when the request completed.
    if (result.statusCode < 200 || result.statusCode > 299) {
        if (error) *error = "the report address answered " + std::to_string(result.statusCode);
        return false;
    }
    if (result.body.empty()) {
        if (error) *error = "the report address gave an empty answer";
        return false;
    }
    return true;
}

} // namespace quillon
