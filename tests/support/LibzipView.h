#pragma once
// libzip's reading of a ZIP archive in memory, to hold the package
// directory reader against (its test and its fuzz target).
#include <zip.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::test {

struct LibzipEntry {
    std::string name;
    std::string data; // the stored bytes (deflated ones as they are stored)
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool deflated = false;
    bool encrypted = false;
    bool readable = false; // libzip gave the entry's details and all its stored bytes
};

// The archive's entries as libzip reads them; none when libzip cannot open
// the archive.
inline std::optional<std::vector<LibzipEntry>> LibzipView(std::string_view bytes) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    zip_t* za = source ? zip_open_from_source(source, ZIP_RDONLY, &ze) : nullptr;
    zip_error_fini(&ze);
    if (!za) {
        zip_source_free(source);
        return std::nullopt;
    }
    std::vector<LibzipEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        LibzipEntry e;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0) {
            e.name = st.name ? st.name : "";
            e.size = st.size;
            e.crc = st.crc;
            e.deflated = st.comp_method == ZIP_CM_DEFLATE;
            e.encrypted = st.encryption_method != ZIP_EM_NONE;
            e.data.assign(static_cast<std::size_t>(st.comp_size), '\0');
            if (zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED)) {
                const zip_int64_t got = zip_fread(f, e.data.data(), e.data.size());
                zip_fclose(f);
                e.readable = got == static_cast<zip_int64_t>(e.data.size());
            }
        }
        entries.push_back(std::move(e));
    }
    zip_discard(za);
    return entries;
}

} // namespace quillon::test
