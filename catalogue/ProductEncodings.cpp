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
    {"3.1x", "Win 3.1x"},      {"95", "Win95"},        {"98", "Win98"},         {"s ME", "WinME"},
    {"NT 3", "WinNT 3.x"},     {"NT 4", "WinNT 4.x"},  {"2000", "Windows2000"}, {"s XP", "WinXP"},
    {"s 2003", "Windows2003"}, {"s CE", "Windows CE"},
};

// The names PAD files of every published version give operating systems
// (PAD 3 spellings, PAD 4.0 tokens, and the later Win10 and Win11) that no
// entry stores as its token, and the entry each one chooses. A name may
// choose several entries ("iOS").
struct PadOsName {
    std::string_view name;
    std::string_view entry;
};
constexpr PadOsName kPadOsNames[] = {
    {"Win2000", "Windows 2000"},
    {"Win7 x32", "Windows 7"},
    {"Win7 x64", "Windows 7"},
    {"Win7", "Windows 7"},
    {"WinVista", "Windows Vista"},
    {"WinVista x64", "Windows Vista"},
    {"WinServer", "Windows Server"},
    {"Win8", "Windows 8"},
    {"Win10", "Windows 10"},
    {"Win11", "Windows 11"},
    {"WinMobile", "Windows Mobile"},
    {"WinOther", "Windows Other"},
    {"Windows Phone 7", "Windows Phone"},
    {"Windows Phone 8", "Windows Phone"},
    {"MS-DOS", "MS-DOS"},
    {"DOS", "MS-DOS"},
    {"Pocket PC", "Pocket PC"},
    {"BlackBerry", "BlackBerry"},
    {"Symbian", "Symbian"},
    {"iPod", "iPod"},
    {"iTouch", "iPod"},
    {"Netware", "Netware"},
    {"OpenVMS", "OpenVMS"},
    {"Windows RT", "Windows RT"},
    {"iOS", "iPhone"},
    {"iOS", "iPad"},
    {"macOS", "Mac OS X"},
    {"MacOSX", "Mac OS X"},
    {"OS X", "Mac OS X"},
};

// The PAD tokens an entry is written as, where they differ from its stored
// token; the tokens of the PAD 4.0 list, or the later Win10 and Win11.
struct PadOsTokens {
    std::string_view entry;
    std::string_view tokens;
};
constexpr PadOsTokens kPadOsTokens[] = {
    {"Windows 2000", "Win2000"},
    {"Windows 7", "Win7 x32,Win7 x64"},
    {"Windows Vista", "WinVista,WinVista x64"},
    {"Windows Server", "WinServer"},
    {"Windows 10", "Win10"},
    {"Windows 11", "Win11"},
    {"Windows Other", "WinOther"},
    {"Windows Phone", "Windows Phone 7,Windows Phone 8"},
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

    // Chooses the entry a PAD name stands for; an entry the list lacks (a
    // list from before it was shipped) is added chosen, so that a product
    // keeps the system it names.
    auto choosePad = [&](std::string_view name, bool contained) {
        bool any = false;
        for (const PadOsName& pad : kPadOsNames) {
            const bool matches = contained
                                     ? ContainsNoCase(name, pad.name)
                                     : SameTextNoCase(name, pad.name) || SameTextNoCase(name, pad.entry);
            if (!matches) continue;
            const int at = systems.FindNoCase(pad.entry);
            if (at >= 0) {
                systems.Choose(static_cast<size_t>(at));
            } else {
                systems.Append(std::string(pad.entry), true);
                tokens.push_back(OsToken(pad.entry));
            }
            any = true;
        }
        return any;
    };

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
        // A PAD token of any published version ("Win7 x64", "Win10").
        if (choosePad(name, false)) continue;
        // A name no entry stores (from a PAD file, say: "Windows Vista
        // Starter", "Win10 x64") chooses the entries with the longest token
        // or PAD name it contains.
        size_t longest = 0;
        for (const std::string& token : tokens)
            if (token.size() > longest && ContainsNoCase(name, token)) longest = token.size();
        size_t longestPad = 0;
        for (const PadOsName& pad : kPadOsNames)
            if (pad.name.size() > longestPad && ContainsNoCase(name, pad.name)) longestPad = pad.name.size();
        if (longest == 0 && longestPad == 0) continue;
        if (longestPad > longest) {
            for (const PadOsName& pad : kPadOsNames)
                if (pad.name.size() == longestPad && ContainsNoCase(name, pad.name))
                    choosePad(pad.name, false);
            continue;
        }
        for (size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i].size() == longest && ContainsNoCase(name, tokens[i])) systems.Choose(i);
    }
}

std::string PadOsToken(std::string_view entry) {
    for (const PadOsTokens& pad : kPadOsTokens)
        if (SameTextNoCase(entry, pad.entry)) return std::string(pad.tokens);
    return OsToken(entry);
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
        std::string part(
            value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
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

void NormaliseCountry(std::string& country, std::string& state, const std::filesystem::path& dataFolder,
                      bool ukRule) {
    if (ukRule && (ContainsNoCase(country, "england") || SameTextNoCase(country, "GB")))
        country = "United Kingdom";
    if ((ContainsNoCase(country, "united") && ContainsNoCase(country, "state")) ||
        SameTextNoCase(country, "USA") || SameTextNoCase(country, "US")) {
        country = "USA";
        state = StateLookup(dataFolder, state);
    }
}

} // namespace quillon
