/*
 * Gathers start-up values: a five-digit instance number drawn from a generator seeded with clocks,
 * the process id and random_device; a reference date never earlier than a given bound; the
 * last-run time kept as whole seconds in a text file; the local IPv4 addresses in preferred order;
 * and two process tweaks, huge-page advice for the heap top and a fixed time-zone source. The
 * functions share no state; the generator is passed in by the caller.
 */
#include "core/StartupValues.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "core/text/FileIO.h"

namespace quillon {

std::string DrawInstanceNumber(std::mt19937& generator) {
    std::uniform_int_distribution<int> digit(0, 9);
    std::string number;
    // Each digit is drawn separately, so leading zeros stay, e.g. "04071"; the result is always
    // five characters.
    for (int i = 0; i < 5; ++i) number += static_cast<char>('0' + digit(generator));
    return number;
}

std::mt19937 SeededGenerator() {
    std::random_device device;
    auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    auto wall = static_cast<unsigned long long>(Clock::now().time_since_epoch().count());
    // Each 64-bit clock count is split into two 32-bit halves so its high bits also reach the
    // seed.
    std::seed_seq seed{static_cast<unsigned>(ticks),
                       static_cast<unsigned>(ticks >> 32),
                       static_cast<unsigned>(wall),
                       static_cast<unsigned>(wall >> 32),
                       static_cast<unsigned>(::getpid()),
                       device(),
                       device()};
    return std::mt19937(seed);
}

Clock::time_point ComputeReferenceDate(Clock::time_point lowerBound,
                                       const std::function<Clock::time_point()>& now) {
    using Days = std::chrono::duration<int, std::ratio<86400>>;
    Clock::time_point held = lowerBound;
    // Each pass reads the clock again and moves held only when the reading is more than margin
    // days past it. Example: lowerBound T and now T+3 days: margin 2 sets held to T+3 and later
    // margins keep it; now T+1.5 days fails margin 2 but passes margin 1.
    for (int margin : {2, 1, 3, 4, 5}) {
        Clock::time_point current = now();
        if (current > held + Days(margin)) held = current;
    }
    return held;
}

Clock::time_point ReadLastRun(const std::filesystem::path& file) {
    std::string text = LoadFileAsString(file);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    long long seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Empty, non-numeric, partly numeric or negative text yields the epoch, time_point{};
    // "12345\r\n" gives 12345 seconds.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || seconds < 0)
        return Clock::time_point{};
    return Clock::time_point{std::chrono::seconds(seconds)};
}

void WriteLastRun(const std::filesystem::path& file, Clock::time_point when) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch());
    SaveFileString(file, std::to_string(seconds.count()));
}

Lines ApplyLocalIPRules(Lines addresses) {
    // Walking backwards means erase shifts only entries already visited, and an entry moved to the
    // back lands past i and is not seen again.
    for (std::size_t i = addresses.size(); i-- > 0;) {
        const std::string& address = addresses[i];
        if (address == "192.168.0.1") {
            addresses.erase(addresses.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        std::size_t last = address.rfind('.');
        std::size_t secondLast =
            (last == std::string::npos || last == 0) ? std::string::npos : address.rfind('.', last - 1);
        std::string tail = secondLast == std::string::npos ? address : address.substr(secondLast + 1);
        if (tail == "0.1") {
            std::string moved = address;
            addresses.erase(addresses.begin() + static_cast<std::ptrdiff_t>(i));
            addresses.push_back(std::move(moved));
        }
    }
    return addresses;
}

Lines GetLocalIP() {
    Lines addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
        // Only IPv4 interfaces that are up and not loopback are kept; a failed getifaddrs gives an
        // empty list.
        if ((it->ifa_flags & IFF_LOOPBACK) || !(it->ifa_flags & IFF_UP)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) addresses.emplace_back(text);
    }
    ::freeifaddrs(list);
    return ApplyLocalIPRules(std::move(addresses));
}

void UseLargePagesForHeap() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    // Kept, not given back when the top of the heap is freed.
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kLargePageHeap));
    ::mallopt(M_TOP_PAD, static_cast<int>(kLargePageHeap));
    // The program break before and after the probe brackets the heap growth the pad caused.
    char* const before = static_cast<char*>(::sbrk(0));
    // Below the mmap threshold: taken from the heap, which grows by the pad.
    // (volatile: the compiler may not drop the allocation it never reads).
    void* volatile probe = std::malloc(64 * 1024);
    char* const after = static_cast<char*>(::sbrk(0));
    ::mallopt(M_TOP_PAD, 128 * 1024); // glibc's default again
    std::free(probe);
    if (before == reinterpret_cast<char*>(-1) || after <= before) return;
    const auto align = static_cast<std::uintptr_t>(page);
    // start is before rounded up to a page boundary, as madvise needs an aligned address; with
    // 4096-byte pages 0x1234 becomes 0x2000.
    const auto start = (reinterpret_cast<std::uintptr_t>(before) + align - 1) / align * align;
    const auto end = reinterpret_cast<std::uintptr_t>(after);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

void PinLocalTimeZone() {
    // The getenv check and overwrite flag 0 keep a TZ the caller set; tzset then applies the zone
    // at once.
    if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace quillon
