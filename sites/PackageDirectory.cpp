/*
 * Reads a ZIP archive's central directory straight from memory, and accepts only the narrow layout
 * site packages are written in. Read clears the list, lets ReadDirectory fill it, and clears it
 * again when any check fails, so a caller never sees a partial list. ReadDirectory walks from the
 * end record to the central directory and then, for each entry, to its local header. It checks
 * every offset and length against the bytes before it. The Entry views point into the archive
 * buffer, which must outlive them.
 */
#include "sites/PackageDirectory.h"

#include <cstring>

namespace quillon {

namespace {

constexpr std::size_t kEndSize = 22; // end of central directory record
constexpr std::size_t kCentralSize = 46; // central directory entry, fixed part
constexpr std::size_t kLocalSize = 30; // local file header, fixed part
constexpr std::size_t kZip64LocatorSize = 20;
constexpr char kEndMagic[] = "PK\x05\x06";
constexpr char kCentralMagic[] = "PK\x01\x02";
constexpr char kLocalMagic[] = "PK\x03\x04";
constexpr char kZip64LocatorMagic[] = "PK\x06\x07";

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

// Little-endian reads through unsigned char, so bytes at or above 0x80 do not sign-extend and the
// result is the same on any host.
std::uint16_t Get16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t Get32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

bool Magic(const char* p, const char* magic) { return std::memcmp(p, magic, 4) == 0; }

// When char is signed, bytes from 0x80 up are negative and fail the first test; when it is
// unsigned they fail the second.
bool PrintableAscii(std::string_view name) {
    for (char c : name)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

bool ReadDirectory(std::string_view archive, std::vector<PackageDirectory::Entry>& entries) {
    const std::size_t size = archive.size();
    if (size < kEndSize) return false;
    const char* const base = archive.data();
    const std::size_t endAt = size - kEndSize;
    const char* end = base + endAt;
    // The end record closes the file (no archive comment), and it is the only
    // one: libzip weighs every candidate it finds.
    if (!Magic(end, kEndMagic) || Get16(end + 20) != 0) return false;
    if (std::string_view(base, endAt).find(std::string_view(kEndMagic, 4)) != std::string_view::npos)
        return false;
    // One disk, no ZIP64.
    if (Get16(end + 4) != 0 || Get16(end + 6) != 0) return false;
    const std::uint16_t count = Get16(end + 8);
    // 0xffff here and 0xffffffff in the sizes below are the ZIP64 markers. The count of entries on
    // this disk must equal the total.
    if (count == 0 || count == 0xffff || Get16(end + 10) != count) return false;
    const std::uint32_t directorySize = Get32(end + 12);
    const std::uint32_t directoryAt = Get32(end + 16);
    if (directorySize == 0xffffffffu || directoryAt == 0xffffffffu) return false;
    // The directory must fill exactly the bytes between its offset and the end record. That lets
    // each entry be bounded by endAt, and lets the loop's final position be compared with endAt.
    if (directoryAt > endAt || directorySize != endAt - directoryAt) return false;
    if (endAt >= kZip64LocatorSize && Magic(end - kZip64LocatorSize, kZip64LocatorMagic)) return false;

    entries.reserve(count);
    std::size_t at = directoryAt;
    for (std::uint16_t i = 0; i < count; ++i) {
        // endAt - at cannot wrap: at starts no later than endAt and only grows after a check that
        // the entry's name fits.
        if (endAt - at < kCentralSize) return false;
        const char* c = base + at;
        if (!Magic(c, kCentralMagic)) return false;
        const std::uint16_t flags = Get16(c + 8);
        const std::uint16_t method = Get16(c + 10);
        const std::uint32_t crc = Get32(c + 16);
        const std::uint32_t compressedSize = Get32(c + 20);
        const std::uint32_t size32 = Get32(c + 24);
        const std::uint16_t nameLength = Get16(c + 28);
        const std::uint16_t extraLength = Get16(c + 30);
        const std::uint16_t commentLength = Get16(c + 32);
        const std::uint16_t disk = Get16(c + 34);
        const std::uint32_t localAt = Get32(c + 42);
        if (flags & (kFlagEncrypted | kFlagStrongEncryption)) return false;
        if (method != kMethodStored && method != kMethodDeflated) return false;
        if (compressedSize == 0xffffffffu || size32 == 0xffffffffu || localAt == 0xffffffffu) return false;
        // Each central entry must be exactly the fixed part plus its name, so the next entry
        // starts right after the name.
        if (extraLength != 0 || commentLength != 0 || disk != 0) return false;
        if (nameLength == 0 || endAt - at - kCentralSize < nameLength) return false;
        const std::string_view name(c + kCentralSize, nameLength);
        if (!PrintableAscii(name)) return false;
        at += kCentralSize + nameLength;

        // The local header: before the directory, repeating name and method.
        if (localAt > directoryAt || directoryAt - localAt < kLocalSize) return false;
        const char* l = base + localAt;
        if (!Magic(l, kLocalMagic) || Get16(l + 8) != method) return false;
        const std::uint16_t localNameLength = Get16(l + 26);
        const std::uint16_t localExtraLength = Get16(l + 28);
        // Data starts after the local name and the local extra field, whose length may differ from
        // the central one. E.g. localAt 0, name 10 and extra 4 put the data at 44.
        const std::size_t dataAt = localAt + kLocalSize + localNameLength + localExtraLength;
        if (dataAt > directoryAt || directoryAt - dataAt < compressedSize) return false;
        if (localNameLength != nameLength || std::memcmp(l + kLocalSize, name.data(), nameLength) != 0)
            return false;

        PackageDirectory::Entry& entry = entries.emplace_back();
        entry.name = name;
        entry.size = size32;
        entry.crc = crc;
        entry.deflated = method == kMethodDeflated;
        entry.data = std::string_view(base + dataAt, compressedSize);
    }
    // Every entry was read, with nothing left between the last one and the end record.
    return at == endAt;
}

} // namespace

bool PackageDirectory::Read(std::string_view archive, std::vector<Entry>& entries) {
    entries.clear();
    if (ReadDirectory(archive, entries)) return true;
    entries.clear();
    return false;
}

} // namespace quillon
