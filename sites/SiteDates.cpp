/*
 * Converts between calendar dates or local times and day numbers counted from 30 December 1899,
 * and between those numbers and their decimal and display texts. SplitDateTimeNumber inverts
 * DateNumber and DateTimeNumber to the second, and DateTimeText prints its result.
 */
#include "sites/SiteDates.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/text/TextHelpers.h"

namespace quillon {

namespace {
// Day zero, so 1 January 1900 is number 2.
constexpr std::chrono::sys_days kEpoch{std::chrono::year{1899} / 12 / 30};
constexpr double kSecondsPerDay = 86400.0;
} // namespace

double DateNumber(std::chrono::year_month_day date) {
    return static_cast<double>((std::chrono::sys_days{date} - kEpoch).count());
}

double DateTimeNumber(const DateTimeParts& p) {
    using namespace std::chrono;
    const year_month_day date{year{p.year}, month{static_cast<unsigned>(p.month)},
                              day{static_cast<unsigned>(p.day)}};
    // The seconds are summed as integers and become a fraction only in the division; 12:00:00 adds
    // 43200 / 86400 = 0.5.
    return DateNumber(date) + (p.hour * 3600 + p.minute * 60 + p.second) / kSecondsPerDay;
}

double DateTimeNumber(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // POSIX localtime_r fills the local broken-down time; tm_year counts from 1900 and tm_mon from
    // zero, hence the offsets.
    localtime_r(&t, &local);
    DateTimeParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    p.second = local.tm_sec;
    return DateTimeNumber(p);
}

DateTimeParts SplitDateTimeNumber(double number) {
    using namespace std::chrono;
    // Rounding to whole seconds first makes 0.9999999 the next day's 00:00:00 rather than
    // 23:59:59.
    long long totalSeconds = std::llround(number * kSecondsPerDay);
    long long days = totalSeconds / 86400;
    long long rest = totalSeconds % 86400;
    // Division truncates toward zero, so a negative remainder moves into the previous day: -0.25
    // gives -21600 s, then day -1 at 18:00:00, which is 29 December 1899.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const year_month_day date{kEpoch + std::chrono::days{days}};
    DateTimeParts p;
    p.year = static_cast<int>(date.year());
    p.month = static_cast<int>(static_cast<unsigned>(date.month()));
    p.day = static_cast<int>(static_cast<unsigned>(date.day()));
    p.hour = static_cast<int>(rest / 3600);
    p.minute = static_cast<int>(rest % 3600 / 60);
    p.second = static_cast<int>(rest % 60);
    return p;
}

std::optional<double> ParseDateTimeNumber(std::string_view text) {
    const std::string t = CommaToDot(text);
    if (t.empty()) return std::nullopt;
    double v = 0;
    // Fixed format refuses exponents, the end check refuses trailing text, and isfinite refuses
    // infinity and NaN.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string FormatDateTimeNumber(double number) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    // A value too long for the 64-character buffer comes out as "0".
    if (ec != std::errc()) return "0";
    return ToLocaleDecimal(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::string DateTimeText(double number) {
    const DateTimeParts p = SplitDateTimeNumber(number);
    char buffer[64];
    // For example, 2.5 prints as 01.01.1900 12:00:00.
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour,
                  p.minute, p.second);
    return buffer;
}

} // namespace quillon
