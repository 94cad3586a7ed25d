#pragma once
// The site index as the database update compares it: entries of lines from
// a "<SITE>" line on, each with its name and revision, and the comparison of
// the local index with the server's.
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"

namespace quillon {

// One record of an index file.
struct UpdateEntry {
    std::string name; // the <SITENAME> value
    double revision = 0; // the <UPDATE> value; 0 when missing or not a number
    Lines lines; // from the "<SITE>" line to the "</SITE>" line
};

// What the server index changes in the local one, by exact site name.
struct UpdateDiff {
    std::vector<std::string> added; // only on the server, in server order
    std::vector<std::string> updated; // in both, the server revision greater
    std::vector<std::string> outdated; // only in the local index
    bool Empty() const { return added.empty() && updated.empty() && outdated.empty(); }
};

class UpdateIndex {
public:
    // The entries of an index file's lines: a line holding "<SITE>" (any
    // case) starts an entry and every later line belongs to it; lines before
    // the first entry are dropped. The last entry loses its empty lines and
    // gets a "</SITE>" line when its last line is not one, so a file cut
    // short is mended when it is written again.
    static std::vector<UpdateEntry> Parse(const Lines& lines);
    // A revision text: a decimal number with '.' or ',' as its separator,
    // blanks around it allowed; 0 when it is not one.
    static double Revision(std::string_view text);
    // Every entry's lines in order (an entry emptied of lines drops out).
    static Lines Join(const std::vector<UpdateEntry>& entries);
    static UpdateDiff Compare(const std::vector<UpdateEntry>& local, const std::vector<UpdateEntry>& server);
    // The first entry named exactly name; nullptr when none.
    static UpdateEntry* Find(std::vector<UpdateEntry>& entries, std::string_view name);
    static const UpdateEntry* Find(const std::vector<UpdateEntry>& entries, std::string_view name);
};

} // namespace quillon
