#pragma once
// Values fixed once at start: the instance number, the reference date and
// the local address list. The rules are pure functions of their inputs; the
// functions that read the machine are thin wrappers around them.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "core/text/TextHelpers.h"

namespace quillon {

using Clock = std::chrono::system_clock;

// Five decimal digits, each drawn separately and uniformly from 0 to 9.
std::string DrawInstanceNumber(std::mt19937& generator);
// A generator seeded from the clock, the process id and the system's
// random device, so that instances started together draw differently.
std::mt19937 SeededGenerator();

// The reference date: starting from lowerBound, five times (day margins 2,
// 1, 3, 4, 5) the clock is read and, when it is later than the held value
// plus the margin, the held value becomes the clock reading.
Clock::time_point ComputeReferenceDate(Clock::time_point lowerBound,
                                       const std::function<Clock::time_point()>& now);

// The stored date of the previous start (file lastrun.dat: seconds since the
// epoch as decimal text). The epoch when missing or unreadable.
Clock::time_point ReadLastRun(const std::filesystem::path& file);
void WriteLastRun(const std::filesystem::path& file, Clock::time_point when); // throws IoError

// The local address rules over the list the network layer reported: walking
// from the last entry to the first, "192.168.0.1" is removed and an address
// whose text after its second-last dot is "0.1" is moved to the end.
Lines ApplyLocalIPRules(Lines addresses);
// The machine's IPv4 addresses (loopback excluded, interfaces that are up),
// in the order getifaddrs reports them, with the rules applied.
Lines GetLocalIP();

// The time zone file for the rest of the process. With TZ unset, the C
// library looks at /etc/localtime again at every local time conversion
// (mktime, which libzip calls for every member of every archive it opens);
// naming that same file in TZ (":/etc/localtime", read exactly as the unset
// default) lets it keep what it read. A TZ already set is left as it is.
// Changes the environment: call first thing in main, before any thread.
void PinLocalTimeZone();

// Start-up fills the heap with the site records, their package members and
// the site list (megabytes of small objects), and faulting that memory in
// page by page costs about as much as reading the packages. This reserves
// the next part of the heap (kLargePageHeap bytes) at once and asks the
// kernel to back it with transparent huge pages where it offers them on
// request (madvise mode); elsewhere it changes nothing but the reservation.
// glibc's allocator only (a sanitizer's allocator leaves the heap alone,
// and then so does this); call first thing in main, before any thread.
inline constexpr std::size_t kLargePageHeap = 32u * 1024 * 1024;
void UseLargePagesForHeap();

} // namespace quillon
