/*
 * Checks the values fixed at start-up: the reference date picked from a stored bound and repeated
 * clock readings, the last-run file, five-digit instance numbers, local address filtering, pinning
 * the local time zone, and reserving a huge-page heap area. ComputeReferenceDate takes the clock
 * as a callable, so the tests can count its readings and script the value of each one. The
 * time-zone and heap tests change process-wide state. The time-zone test puts TZ back as it found
 * it. The heap test requires that no heap mapping carries the huge-page mark before
 * UseLargePagesForHeap runs.
 */
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/StartupValues.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::TempTree;
using test::WriteRaw;

// One day, the margin that decides in the cases below whether the bound is kept.
constexpr auto kDay = 24h;

// One row of the rule table: the clock is the bound plus clockAfterBound for every reading.
struct ReferenceCase {
    const char* name;
    Clock::duration clockAfterBound; // every reading of the clock
    // True means the expected result is the bound itself; false means it is the clock's value.
    bool keepsBound;
};

// The table shows the rule. A clock behind the bound, or at most exactly one day past it, gives
// the bound. Anything later gives the clock. For example, bound+24h gives the bound and
// bound+24h+1s gives now. Each call must read the clock exactly five times, whichever way it
// decides.
TEST(ReferenceDate, FiveMarginsRule) {
    const Clock::time_point bound = Clock::time_point{} + std::chrono::seconds(1700000000);
    const ReferenceCase cases[] = {
        {"clock set back before the bound", -3h, true}, {"half a day after", 12h, true},
        {"exactly one day after", kDay, true},          {"just over one day after", kDay + 1s, false},
        {"three days after", 3 * kDay, false},          {"a year after", 365 * kDay, false},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Clock::time_point now = bound + c.clockAfterBound;
        int readings = 0;
        // The callable counts every call, so the readings check below sees how often the function
        // consults the clock.
        Clock::time_point got = ComputeReferenceDate(bound, [&] {
            ++readings;
            return now;
        });
        EXPECT_EQ(got, c.keepsBound ? bound : now);
        // Five readings are asserted for every case, so adding or dropping a clock read breaks
        // this test.
        EXPECT_EQ(readings, 5);
    }
    // No stored bound: the current date applies.
    const Clock::time_point now = bound + 1h;
    // This callable counts nothing, so any number of readings is accepted when no bound is stored.
    EXPECT_EQ(ComputeReferenceDate(Clock::time_point{}, [&] { return now; }), now);
}

// The first reading is 36h past the bound. The result still equals the later readings, 29h past
// the bound. That is beyond one day, so the clock wins and the 36h reading does not decide the
// outcome.
TEST(ReferenceDate, MarginsAreTriedTwoDaysFirstThenOne) {
    const Clock::time_point bound = Clock::time_point{} + std::chrono::seconds(1700000000);
    // Readings 1.5 days, then 1.2 days after the bound, then the clock stays.
    const Clock::duration readings[] = {36h, 29h, 29h, 29h, 29h};
    int i = 0;
    Clock::time_point got = ComputeReferenceDate(bound, [&] { return bound + readings[i++]; });
    EXPECT_EQ(got, bound + 29h);
}

// A missing file reads as the epoch. Text that is empty, a word, digits followed by letters, or a
// negative number reads as the epoch too.
TEST(ReferenceDate, LastRunFileRoundTrip) {
    TempTree tree;
    const auto file = tree / "lastrun.dat";
    EXPECT_EQ(ReadLastRun(file), Clock::time_point{});
    const Clock::time_point when = Clock::time_point{} + std::chrono::seconds(1712345678);
    WriteLastRun(file, when + 250ms);
    // 250ms were written but whole seconds come back, so the file keeps second precision only.
    EXPECT_EQ(ReadLastRun(file), when);
    for (const char* bad : {"", "yesterday", "12ab", "-5"}) {
        SCOPED_TRACE(bad);
        // WriteRaw replaces the file's content, so each bad text is read on its own.
        WriteRaw(file, bad);
        EXPECT_EQ(ReadLastRun(file), Clock::time_point{});
    }
}

// A fixed seed makes the 400 draws repeatable. Every one of the five positions must show all ten
// digits. More than 390 distinct numbers allows at most ten repeats.
TEST(InstanceNumber, FiveIndependentUniformDigits) {
    std::mt19937 generator(12345);
    std::set<char> seenAt[5];
    std::set<std::string> numbers;
    for (int draw = 0; draw < 400; ++draw) {
        std::string number = DrawInstanceNumber(generator);
        ASSERT_EQ(number.size(), 5u);
        for (int pos = 0; pos < 5; ++pos) {
            ASSERT_TRUE(number[pos] >= '0' && number[pos] <= '9') << number;
            seenAt[pos].insert(number[pos]);
        }
        numbers.insert(number);
    }
    for (const auto& digits : seenAt) EXPECT_EQ(digits.size(), 10u);
    EXPECT_GT(numbers.size(), 390u);
}

// Two generators from SeededGenerator must differ. Comparing two draws from each, joined, keeps a
// single chance match of first draws from failing the test.
TEST(InstanceNumber, SeededGeneratorsDiffer) {
    std::mt19937 a = SeededGenerator();
    std::mt19937 b = SeededGenerator();
    EXPECT_NE(DrawInstanceNumber(a) + DrawInstanceNumber(a), DrawInstanceNumber(b) + DrawInstanceNumber(b));
}

// reported is the input list; expected is what ApplyLocalIPRules must return, in order.
struct AddressCase {
    const char* name;
    Lines reported;
    Lines expected;
};

TEST(LocalAddresses, RemovalAndMoveRules) {
    const AddressCase cases[] = {
        {"router address removed, .0.1 moved behind",
         {"10.0.0.5", "192.168.0.1", "10.1.0.1", "172.16.5.9"},
         {"10.0.0.5", "172.16.5.9", "10.1.0.1"}},
        {"several .0.1 addresses end up reversed behind the others",
         {"10.1.0.1", "10.2.0.1", "8.8.4.4"},
         {"8.8.4.4", "10.2.0.1", "10.1.0.1"}},
        {"only the last two parts count",
         {"10.0.1.5", "192.168.10.1", "172.0.1.2"},
         {"10.0.1.5", "192.168.10.1", "172.0.1.2"}},
        {"router address alone", {"192.168.0.1"}, {}},
        {"nothing reported", {}, {}},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyLocalIPRules(c.reported), c.expected);
    }
}

// GetLocalIP reads the machine's real interfaces, so only properties are checked. Each address
// must parse as IPv4, none may start with "127.", and the router address must be absent. An empty
// list passes.
TEST(LocalAddresses, MachineAddressesAreIPv4WithoutLoopback) {
    for (const std::string& address : GetLocalIP()) {
        SCOPED_TRACE(address);
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1);
        // rfind with position 0 is a prefix test; 0 would mean the address starts with "127.".
        EXPECT_NE(address.rfind("127.", 0), 0u);
        EXPECT_NE(address, "192.168.0.1");
    }
}

} // namespace
} // namespace quillon

namespace quillon {
namespace {

// Local date, time, offset and daylight flag of t.
std::string LocalText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // 96 bytes is ample for this format, whose longest output is well under that.
    char text[96];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &tm);
    // Only a positive tm_isdst adds " dst"; zero and the negative "unknown" add nothing.
    return std::string(text) + (tm.tm_isdst > 0 ? " dst" : "");
}

// The local text of fixed instants is taken with TZ unset, which means the system zone. The same
// text must come back after PinLocalTimeZone, so pinning may not shift any local time. TZ is saved
// first because the environment is shared by the whole process.
TEST(LocalTimeZone, PinningNamesTheSystemZoneFileAndKeepsLocalTimes) {
    const char* was = std::getenv("TZ");
    const std::string saved = was ? was : "";
    const bool hadTz = was != nullptr;

    ::unsetenv("TZ");
    ::tzset();
    // Several instants, so offsets and daylight flags are compared at more than one point.
    const std::time_t instants[] = {0, 1'000'000'000, 1'690'000'000, 1'700'000'000, 1'798'000'000};
    std::vector<std::string> unset;
    for (std::time_t t : instants) unset.push_back(LocalText(t));
    PinLocalTimeZone();
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
    for (std::size_t i = 0; i < std::size(instants); ++i) EXPECT_EQ(LocalText(instants[i]), unset[i]) << i;
    std::tm noon{};
    // tm_year counts from 1900 and tm_mon from 0. tm_isdst = -1 lets mktime decide whether
    // daylight time applies. Together they check the conversion from local time back to an instant
    // after pinning.
    noon.tm_year = 126, noon.tm_mon = 6, noon.tm_mday = 1, noon.tm_hour = 12, noon.tm_isdst = -1;
    const std::time_t back = std::mktime(&noon);
    // Only the first 19 characters, date and time, are compared; the offset and dst flag depend on
    // the machine's zone.
    EXPECT_EQ(LocalText(back).substr(0, 19), "2026-07-01 12:00:00");

    // A zone the user chose stays.
    ::setenv("TZ", "UTC0", 1);
    PinLocalTimeZone();
    EXPECT_STREQ(std::getenv("TZ"), "UTC0");

    // TZ is restored and tzset called so later tests see the zone as it was before this test.
    if (hadTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
} // namespace quillon

// The heap part that start-up fills is reserved at once and marked for huge
// pages (VmFlags "hg" of its mapping); what is allocated afterwards lands
// there and is usable.
TEST(LargePageHeap, TheNextPartOfTheHeapIsReservedAndMarkedForHugePages) {
    // Without the transparent huge page interface in sysfs there is nothing to check.
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "the kernel offers no transparent huge pages";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator does not use the heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator does not use the heap";
#endif
#endif
    // Parses smaps block by block. A mapping's header line resets the state and notes whether it
    // is the heap. Its "Size:" line is remembered. A "VmFlags:" line of a heap mapping containing
    // " hg" records that size. This relies on Size: coming before VmFlags: inside each block.
    const auto marked = [] {
        // Sizes (kB) of the heap mappings that carry the huge page mark.
        std::ifstream smaps("/proc/self/smaps");
        std::vector<long> sizes;
        std::string line;
        bool heap = false;
        long size = 0;
        while (std::getline(smaps, line)) {
            // A mapping's first line: "start-end perms offset dev inode [name]".
            const bool mapping = !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                                 line.find('-') < line.find(' ');
            // size is reset so a Size: from a previous mapping is never recorded for this one.
            if (mapping) {
                heap = line.find("[heap]") != std::string::npos;
                size = 0;
            } else if (line.rfind("Size:", 0) == 0) {
                // atol skips the spaces after "Size:" and stops at " kB", so the value is in kB.
                size = std::atol(line.c_str() + 5);
            } else if (heap && line.rfind("VmFlags:", 0) == 0 && line.find(" hg") != std::string::npos) {
                sizes.push_back(size);
            }
        }
        return sizes;
    };
    // No marked heap before the call, so the single mapping found afterwards is the one the call
    // made.
    ASSERT_TRUE(marked().empty());
    quillon::UseLargePagesForHeap();
    const std::vector<long> sizes = marked();
    ASSERT_EQ(sizes.size(), 1u);
    // smaps sizes are in kB; times 1024 gives bytes to compare with kLargePageHeap.
    EXPECT_GE(sizes[0] * 1024, static_cast<long>(quillon::kLargePageHeap));
    // Start-up's many small objects come from there and keep their bytes.
    std::vector<std::string> texts;
    // 100-character strings are heap allocated, and 20000 of them add up to about 2 MB. The letter
    // cycles a..z so the next loop can check each string's last byte.
    for (int i = 0; i < 20000; ++i) texts.push_back(std::string(100, static_cast<char>('a' + i % 26)));
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(texts[static_cast<std::size_t>(i)][99], 'a' + i % 26);
}
