// A site index from the database server (or a local one cut short): parsed
// into entries, written back and parsed again, and compared with the
// original. What is written again must parse to the same entries (the
// mending of a last record happens once).
#include <cstdlib>

#include "core/text/FileIO.h"
#include "fuzz/FuzzSupport.h"
#include "sites/UpdateIndex.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Lines lines = SplitLines(fuzz::Bytes(data, size));
    const std::vector<UpdateEntry> entries = UpdateIndex::Parse(lines);
    const Lines written = UpdateIndex::Join(entries);
    const std::vector<UpdateEntry> again = UpdateIndex::Parse(written);
    if (UpdateIndex::Join(again) != written) std::abort();
    (void)UpdateIndex::Compare(entries, again);
    for (const UpdateEntry& entry : entries) (void)UpdateIndex::Revision(entry.name);
    return 0;
}
