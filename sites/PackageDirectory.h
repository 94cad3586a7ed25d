#pragma once
// The directory of a site package held in memory, read without libzip when
// the archive is of the plain kind packages are written in: one end record
// at the very end (no archive comment, no ZIP64), the central directory right
// before it, every entry stored or deflated, not encrypted, with a printable
// ASCII name, no extra field or comment, and a local header that repeats the
// entry's name and method with its data inside the archive.
//
// Anything else, damaged or merely unusual, is refused here and left to
// libzip, so that such archives are judged (and their faults described) as
// libzip judges them. What is accepted here libzip reads alike: the same
// entries, in the same order, with the same sizes, CRCs and data. Dates are
// not read.
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillon {

class PackageDirectory {
public:
    struct Entry {
        std::string_view name;
        std::uint64_t size = 0; // uncompressed
        std::uint32_t crc = 0;
        bool deflated = false; // else stored
        std::string_view data; // the stored (compressed) bytes
    };

    // True with entries filled (pointing into archive) when archive is of
    // the plain kind and holds at least one entry; false, entries emptied,
    // otherwise.
    static bool Read(std::string_view archive, std::vector<Entry>& entries);
};

} // namespace quillon
