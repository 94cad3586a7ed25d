#include "catalogue/ProductEncodings.h"

#include "core/text/FileIO.h"

namespace quillon {

namespace {

struct OsRule {
    std::string_view entryPart;
    std::string_view token;
};

// Checked in this order when writing; the first that applies gives the token.
constexpr OsRule kWriteRules[] = {
    {"3.1x", "Win 3.1x"},   {"95", "Win95"},         {"98", "Win98"},
    {"s ME", "WinME"},      {"NT 3", "WinNT 3.x"},   {"NT 4", "WinNT 4.x"},
    {"2000", "Windows2000"}, {"s XP", "WinXP"},      {"s 2003", "Windows2003"},
    {"s CE", "Windows CE"},
};

} // namespace

std::string TrimTrailingChar(std::string text, char ch, int times) {
    for (int i = 0; i < times && !text.empty() && text.back() == ch; ++i) text.pop_back();
    return text;
}

std::string OsToken(std::string_view entry) {
    for (const auto& rule : kWriteRules)
        if (ContainsNoCase(entry, rule.entryPart)) return std::string(rule.token);
    return std::string(entry);
}

std::string OsSupportToText(const ChoiceList& systems) {
    std::string out;
    for (size_t i = 0; i < systems.Size(); ++i) {
        if (!systems.IsChosen(i)) continue;
        out += OsToken(systems.Entries()[i]);
        out += ',';
    }
    return TrimTrailingChar(std::move(out), ',');
}

void ApplyOsSupportText(ChoiceList& systems, std::string_view value) {
    for (size_t i = 0; i < systems.Size(); ++i) {
        const std::string& entry = systems.Entries()[i];
        bool chosen = false;
        for (const auto& rule : kWriteRules) {
            if (ContainsNoCase(entry, rule.entryPart) && ContainsNoCase(value, rule.token)) {
                chosen = true;
                break;
            }
        }
        if (!chosen && !entry.empty() && ContainsNoCase(value, entry)) chosen = true;
        if (chosen) systems.Choose(i);
    }
}

std::string LanguagesToText(const ChoiceList& languages) {
    std::string out;
    for (const auto& text : languages.ChosenTexts()) {
        out += text;
        out += ',';
    }
    return TrimTrailingChar(std::move(out), ',');
}

Lines ApplyLanguagesText(ChoiceList& languages, std::string_view value) {
    Lines parts;
    size_t start = 0;
    while (true) {
        size_t comma = value.find(',', start);
        std::string part(value.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                             : comma - start));
        if (!part.empty() && part.front() == ' ') part.erase(0, 1);
        if (!part.empty() && part.back() == ' ') part.pop_back();
        parts.push_back(std::move(part));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    Lines added;
    if (parts.empty() || parts.back().empty()) return added;
    for (const auto& part : parts) {
        // An empty part between two commas names nothing.
        if (part.empty()) continue;
        const std::string upper = UpperCase(part);
        int last = -1;
        for (size_t i = 0; i < languages.Size(); ++i)
            if (UpperCase(languages.Entries()[i]) == upper) last = static_cast<int>(i);
        if (last >= 0) {
            languages.Choose(static_cast<size_t>(last));
        } else {
            languages.Append(part, true);
            added.push_back(part);
        }
    }
    return added;
}

void NormaliseCountry(std::string& country, std::string& state,
                      const std::filesystem::path& dataFolder, bool ukRule) {
    if (ukRule && (ContainsNoCase(country, "england") || SameTextNoCase(country, "GB")))
        country = "United Kingdom";
    if ((ContainsNoCase(country, "united") && ContainsNoCase(country, "state")) ||
        SameTextNoCase(country, "USA") || SameTextNoCase(country, "US")) {
        country = "USA";
        state = StateLookup(dataFolder, state);
    }
}

} // namespace quillon
