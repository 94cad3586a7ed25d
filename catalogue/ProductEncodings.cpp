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
    // The value's comma-separated names, without the blanks around them.
    Lines names;
    for (size_t start = 0; start <= value.size();) {
        size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) comma = value.size();
        std::string_view name = value.substr(start, comma - start);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (!name.empty()) names.emplace_back(name);
        start = comma + 1;
    }
    Lines tokens;
    tokens.reserve(systems.Size());
    for (const std::string& entry : systems.Entries()) tokens.push_back(OsToken(entry));

    for (const std::string& name : names) {
        // A name is first matched whole against the entries' stored tokens,
        // so that "Linux Gnome" chooses that entry and not "Linux" as well.
        bool whole = false;
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (!tokens[i].empty() && SameTextNoCase(tokens[i], name)) {
                systems.Choose(i);
                whole = true;
            }
        }
        if (whole) continue;
        // A name no entry stores (from a PAD file, say: "Windows Vista
        // Starter") chooses the entries with the longest token it contains.
        size_t longest = 0;
        for (const std::string& token : tokens)
            if (token.size() > longest && ContainsNoCase(name, token)) longest = token.size();
        if (longest == 0) continue;
        for (size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].size() == longest && ContainsNoCase(name, tokens[i])) systems.Choose(i);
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
