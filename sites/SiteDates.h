#pragma once
// Date-time numbers as the site list keeps them: days since 30 December
// 1899 (local time), the fraction being the time of day. Submitted values
// are their decimal text with either separator.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The number of a calendar date (midnight).
double DateNumber(std::chrono::year_month_day date);
// The number of a local date and time.
double DateTimeNumber(const DateTimeParts& parts);
// The number of a moment, in local time.
double DateTimeNumber(std::chrono::system_clock::time_point when);
// The parts of a number, rounded to the second.
DateTimeParts SplitDateTimeNumber(double number);
// Decimal text with a point or a comma as separator; none for anything else
// (blanks, letters, an empty text, infinities).
std::optional<double> ParseDateTimeNumber(std::string_view text);
// The decimal text of a number in the system's number format.
std::string FormatDateTimeNumber(double number);
// "dd.mm.yyyy hh:nn:ss".
std::string DateTimeText(double number);

} // namespace quillon
