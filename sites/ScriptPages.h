#pragma once
// The script pages of a site record, numbered 0 to kCount - 1: an array of
// texts that takes its room only when a page is first written. Most records
// of the site table never hold a page (only sites whose package was loaded
// whole do), so an empty one costs one pointer instead of kCount texts.
//
// Reading a page of an empty one gives "", iterating it gives kCount empty
// texts; writing (the non-const operator[], begin, end) makes the room.
#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace quillon {

class ScriptPages {
public:
    static constexpr std::size_t kCount = 201; // pages 0 to 200
    using Array = std::array<std::string, kCount>;

    ScriptPages() = default;
    ScriptPages(const ScriptPages& other);
    ScriptPages& operator=(const ScriptPages& other);
    ScriptPages(ScriptPages&&) noexcept = default;
    ScriptPages& operator=(ScriptPages&&) noexcept = default;

    static constexpr std::size_t size() { return kCount; }
    // Whether any room was made (a page may have been written).
    bool HasRoom() const { return pages_ != nullptr; }

    const std::string& operator[](std::size_t page) const;
    std::string& operator[](std::size_t page);

    Array::const_iterator begin() const;
    Array::const_iterator end() const;
    Array::iterator begin();
    Array::iterator end();

    // Empties every page and gives the room back.
    void clear() { pages_.reset(); }

    bool operator==(const ScriptPages& other) const;

private:
    Array& Room();

    std::unique_ptr<Array> pages_;
};

} // namespace quillon
