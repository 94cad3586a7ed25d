#pragma once
// Temporary data folders, index records and site packages for the site
// database tests. Packages are enciphered here by the test's own cipher,
// written from the format description, not by the library's.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sites/SitePackage.h"
#include "tests/support/TempTree.h"

namespace quillon::test {

// Enciphering as the database server does it: any first byte; for each
// plain code p, c = prev + p, less 255 when above 255; the stored byte is c
// XOR the next key character (the key repeats); prev is the stored byte.
inline std::string ServerEncipher(const std::string& plain, const std::string& key, int first) {
    std::string out(1, static_cast<char>(first));
    int prev = first;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        int p = static_cast<unsigned char>(plain[i]);
        int c = prev + p;
        if (c > 255) c -= 255;
        int stored = c ^ static_cast<unsigned char>(key[i % key.size()]);
        out += static_cast<char>(stored);
        prev = stored;
    }
    return out;
}

inline bool StoredPlain(const std::string& ext) {
    return ext == "cat" || ext == "ca0" || ext == "caa" || ext == "cod";
}

// Writes Sites/<site>.dat holding <site>.<ext> for every entry, enciphered
// with key unless the kind is stored plain. Member names can be given whole
// with a leading '=' in the map key ("=../x.sub") to build hostile packages.
inline void WritePackage(const std::filesystem::path& sitesFolder, const std::string& site,
                         const std::map<std::string, std::string>& members, const std::string& key,
                         int first = 0x5A) {
    std::vector<PackageMember> list;
    for (const auto& [ext, plain] : members) {
        PackageMember m;
        if (!ext.empty() && ext[0] == '=') {
            m.name = ext.substr(1);
            m.bytes = ServerEncipher(plain, key, first);
        } else {
            m.name = site + "." + ext;
            m.bytes = StoredPlain(ext) ? plain : ServerEncipher(plain, key, first);
        }
        list.push_back(std::move(m));
    }
    std::filesystem::create_directories(sitesFolder);
    std::string error;
    if (!SitePackage::Write(sitesFolder / (site + ".dat"), list, &error)) std::abort();
}

// Renames every member stored as from to to (same length) in the raw bytes
// of a package, local headers and directory alike: the way to build a
// package that holds one name twice, which no ZIP writer produces.
inline void RenameStoredMember(const std::filesystem::path& package, const std::string& from,
                               const std::string& to) {
    if (from.size() != to.size()) std::abort();
    std::ifstream in(package, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    std::ofstream(package, std::ios::binary | std::ios::trunc) << bytes;
}

// One index record.
inline std::string Record(const std::string& name, const std::string& extra = {}) {
    return "<SITE>\r\n<SITENAME>" + name + "</SITENAME>\r\n" + extra + "</SITE>\r\n";
}

} // namespace quillon::test
