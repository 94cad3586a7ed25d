/*
 * Implements the page array that takes room only when needed. Const access reads a shared empty
 * array instead of allocating, while every non-const access goes through Room, which allocates on
 * first use.
 */
#include "sites/ScriptPages.h"

#include <algorithm>

namespace quillon {

namespace {

const ScriptPages::Array& NoPages() {
    static const ScriptPages::Array empty{};
    return empty;
}

} // namespace

// A deep copy, so copies never share pages; an empty source leaves the copy without room.
ScriptPages::ScriptPages(const ScriptPages& other)
    : pages_(other.pages_ ? std::make_unique<Array>(*other.pages_) : nullptr) {}

ScriptPages& ScriptPages::operator=(const ScriptPages& other) {
    if (this != &other) pages_ = other.pages_ ? std::make_unique<Array>(*other.pages_) : nullptr;
    return *this;
}

ScriptPages::Array& ScriptPages::Room() {
    if (!pages_) pages_ = std::make_unique<Array>();
    return *pages_;
}

const std::string& ScriptPages::operator[](std::size_t page) const {
    // at throws std::out_of_range for a page of kCount or more, whether or not room exists.
    return pages_ ? pages_->at(page) : NoPages().at(page);
}

std::string& ScriptPages::operator[](std::size_t page) { return Room().at(page); }

ScriptPages::Array::const_iterator ScriptPages::begin() const {
    return pages_ ? pages_->cbegin() : NoPages().cbegin();
}

ScriptPages::Array::const_iterator ScriptPages::end() const {
    return pages_ ? pages_->cend() : NoPages().cend();
}

ScriptPages::Array::iterator ScriptPages::begin() { return Room().begin(); }

ScriptPages::Array::iterator ScriptPages::end() { return Room().end(); }

bool ScriptPages::operator==(const ScriptPages& other) const {
    // Uses the const begin and end, so comparing allocates nothing, and an empty one equals one
    // whose pages are all empty.
    return std::equal(begin(), end(), other.begin(), other.end());
}

} // namespace quillon
