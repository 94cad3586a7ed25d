/*
 * TempTree creates a unique folder with mkdtemp and removes it with everything in it when
 * destroyed, ignoring errors. It cannot be copied, so a single object owns the folder and removes
 * it. WriteRaw creates any missing parent folders and replaces the file's bytes. ReadRaw returns
 * the whole file, or an empty string when the file cannot be opened.
 */
#pragma once
// A fresh temporary folder per test, removed afterwards, and raw file
// reading and writing for fixtures.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quillon::test {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
        // Without a folder no test can run, so failure aborts rather than returning an object with
        // an empty root.
        if (!::mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }

private:
    std::filesystem::path root_;
};

inline void WriteRaw(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadRaw(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace quillon::test
