#pragma once
// Shared pieces of the fuzz targets: a scratch folder for the whole fuzzing
// process, the resource lists of the source tree, and the cutting of one
// input into several texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/FileIO.h"
#include "core/text/TextHelpers.h"

#ifndef QUILLON_SOURCE_DIR
#error "QUILLON_SOURCE_DIR must name the source tree"
#endif

namespace quillon::fuzz {

// A folder under the temporary folder that lives as long as the process
// (removed at exit). Targets that need files write them here.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchFolder(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline std::filesystem::path SourcePath(std::string_view relative) {
    return std::filesystem::path(QUILLON_SOURCE_DIR) / relative;
}

inline Lines DefaultOsList() { return LoadLines(SourcePath("data/defaults/resources/os.txt")); }
inline Lines DefaultLanguageList() { return LoadLines(SourcePath("data/defaults/resources/language.txt")); }

// A data folder with the default resource lists and states.dat, made once.
inline const std::filesystem::path& SeededDataFolder() {
    static const std::filesystem::path root = [] {
        const std::filesystem::path r = ScratchFolder() / "home";
        std::filesystem::create_directories(r / "resources");
        std::filesystem::copy_file(SourcePath("data/defaults/states.dat"), r / "states.dat");
        for (const char* list : {"os.txt", "language.txt", "padclass.txt"})
            std::filesystem::copy_file(SourcePath(std::string("data/defaults/resources/") + list),
                                       r / "resources" / list);
        return r;
    }();
    return root;
}

// The separator line between the parts of a multi-part input; seeds are
// made by joining files with it.
inline constexpr std::string_view kPartSeparator = "\n=====\n";

// The input cut at every separator, always `count` parts (missing parts
// empty, surplus text joined to the last part).
inline std::vector<std::string> Parts(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    while (parts.size() + 1 < count) {
        const std::size_t at = text.find(kPartSeparator);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(0, at));
        text.remove_prefix(at + kPartSeparator.size());
    }
    parts.emplace_back(text);
    parts.resize(count);
    return parts;
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Writes bytes to path as they are (no atomic replace: the file is scratch).
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Stops the process with a message: a broken property is a finding.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace quillon::fuzz
