/*
 * Defines the fixed choice lists of the product editor and the two lookups over them. Each list is
 * built once, on the first call, in a function-local static whose initialisation C++ makes
 * thread-safe, and the returned reference stays valid until the program ends. The date lists put
 * their placeholder at position 0, so in DayList and MonthList an entry's position equals its day
 * or month number. MatchEntry and EntryIndex scan a list from front to back, so with duplicate
 * entries the first one wins.
 */
#include "catalogue/ValueLists.h"

#include <chrono>
#include <cstdio>

namespace quillon {

// A list field holds the entry text, so respelling an entry means a record holding the old
// spelling no longer matches under EntryIndex's exact comparison.
const Lines& ProgramTypeList() {
    static const Lines list{"Shareware", "Freeware", "Adware", "Demo", "Commercial", "Data Only"};
    return list;
}

// EntryIndex positions follow this order, so inserting an entry shifts the index of every later
// one.
const Lines& ReleaseStatusList() {
    static const Lines list{"New Release", "Major Update", "Minor Update", "Beta", "Alpha", "Media Only"};
    return list;
}

const Lines& InstallSupportList() {
    static const Lines list{"Install and Uninstall", "Install Only", "Uninstall Only", "No Install Support"};
    return list;
}

// EntryIndex gives 0 for "Days", the unit GetValues fills in when none is chosen.
const Lines& ExpiryUnitList() {
    static const Lines list{"Days", "Uses", "Either/Or"};
    return list;
}

const Lines& DayList() {
    static const Lines list = [] {
        // Position 0 holds the placeholder, so day d sits at position d.
        Lines l{std::string(kDayPlaceholder)};
        for (int d = 1; d <= 31; ++d)
            l.push_back({static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)});
        return l;
    }();
    return list;
}

const Lines& MonthList() {
    // Month m sits at position m, after the placeholder.
    static const Lines list{std::string(kMonthPlaceholder),
                            "January",
                            "February",
                            "March",
                            "April",
                            "May",
                            "June",
                            "July",
                            "August",
                            "September",
                            "October",
                            "November",
                            "December"};
    return list;
}

const Lines& YearList() {
    static const Lines list = [] {
        // From five years ahead (expiry dates lie in the future) down to
        // 1997, newest first, so that current releases have their year.
        const auto today = std::chrono::year_month_day(
            std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
        Lines l{std::string(kYearPlaceholder)};
        // With current year Y the entries run Y+5, Y+4, ... down to 1997, which makes Y-1991 years
        // after the placeholder.
        for (int y = static_cast<int>(today.year()) + 5; y >= 1997; --y) l.push_back(std::to_string(y));
        return l;
    }();
    return list;
}

const Lines& CurrencyList() {
    static const Lines list = [] {
        // Each code is three letters followed by one blank; the adjacent literals join into one
        // string, which is why each line ends in a blank.
        static const char* codes =
            "AED AFA ALL AMD ANG AOR ARS AUD AWG AZM BAK BBD BDT BGN BHD BIF BMD BND BOB "
            "BRL BSD BTN BWP BYR BZD CAD CDF CHF CLP CNY COP CRC CSD CZK CUP CVE CYP DJF "
            "DKK DOP DZD EEK EGP ERN ETB EUR FJD FKP GBP GEL GHC GIP GMD GNF GTQ GYD HKD "
            "HNL HRK HTG HUF IDR ILS INR IQD IRR ISK JMD JOD JPY KES KGS KHR KMF KPW KRW "
            "KWD KYD KZT LAK LBP LKR LRD LSL LTL LVL LYD MAD MDL MGA MGF MKD MMK MNT MOP "
            "MRO MTL MUR MVR MWK MXN MYR MZM NAD NGN NIO NOK NPR NZD OMR PAB PEN PGK PHP "
            "PKR PLN PYG QAR ROL RUB RWF SAR SBD SCR SDD SEK SGD SHP SIT SKK SLL SOS SRD "
            "STD SVC SYP SZL THB TJS TMM TND TOP TRL TTD TWD TZS UAH UGX USD UYU UZS VEB "
            "VND VUV WST XAF XCD XOF XPF YER ZAR ZMK ZWD";
        Lines l;
        std::string_view all(codes);
        // Steps of four take each three-letter code and skip the blank after it; the bound i + 3
        // <= size admits the last code, which has no blank after it. Every code is found by its
        // offset, so the layout must stay at three letters and one blank.
        for (size_t i = 0; i + 3 <= all.size(); i += 4) l.emplace_back(all.substr(i, 3));
        return l;
    }();
    return list;
}

const Lines& PadSpecificCategoryList() {
    static const Lines list{"Audio",         "Business",      "Development Tools", "Education",
                            "Games",         "Graphics",      "Home/Hobby",        "Internet",
                            "Miscellaneous", "Screen Savers", "Utilities"};
    return list;
}

const Lines& CodeTypeList() {
    static const Lines list{"Single", "Personal", "Complex"};
    return list;
}

const Lines& DescriptionLanguageNames() {
    // MatchEntry and EntryIndex compare these texts as written, so they must keep the exact
    // spellings that records hold; the first ten entries are offered ahead of the alphabetical
    // rest.
    static const Lines list{"English",
                            "German",
                            "French",
                            "Italian",
                            "Spanish",
                            "Japanese",
                            "Russian",
                            "Chinese",
                            "ChineseSimplified",
                            "ChineseTraditional",
                            "Abkhazian",
                            "Afar",
                            "Afrikaans",
                            "Albanian",
                            "Amharic",
                            "Arabic",
                            "Armenian",
                            "Assamese",
                            "Aymara",
                            "Azerbaijani",
                            "Bashkir",
                            "Basque",
                            "Bengali",
                            "Bhutani",
                            "Bihari",
                            "Bislama",
                            "Breton",
                            "Bulgarian",
                            "Burmese",
                            "Byelorussian",
                            "Cambodian",
                            "Catalan",
                            "Corsican",
                            "Croatian",
                            "Czech",
                            "Danish",
                            "Dutch",
                            "Esperanto",
                            "Estonian",
                            "Faeroese",
                            "Fiji",
                            "Finnish",
                            "Frisian",
                            "Gaelic",
                            "Galician",
                            "Georgian",
                            "Greek",
                            "Greenlandic",
                            "Guarani",
                            "Gujarati",
                            "Hausa",
                            "Hebrew",
                            "Hindi",
                            "Hungarian",
                            "Icelandic",
                            "Indonesian",
                            "Interlingua",
                            "Interlingue",
                            "Inupiak",
                            "Irish",
                            "Javanese",
                            "Kannada",
                            "Kashmiri",
                            "Kazakh",
                            "Kinyarwanda",
                            "Kirghiz",
                            "Kirundi",
                            "Korean",
                            "Kurdish",
                            "Laothian",
                            "Latin",
                            "Latvian",
                            "Lingala",
                            "Lithuanian",
                            "Macedonian",
                            "Malagasy",
                            "Malay",
                            "Malayalam",
                            "Maltese",
                            "Maori",
                            "Marathi",
                            "Moldavian",
                            "Mongolian",
                            "Nauru",
                            "Nepali",
                            "Norwegian",
                            "Occitan",
                            "Oriya",
                            "Oromo",
                            "Other",
                            "Pashto",
                            "Persian",
                            "Polish",
                            "Portuguese",
                            "Punjabi",
                            "Quechua",
                            "Rhaeto-Romance",
                            "Romanian",
                            "Samoan",
                            "Sangro",
                            "Sanskrit",
                            "Serbian",
                            "Serbo-Croatian",
                            "Sesotho",
                            "Setswana",
                            "Shona",
                            "Sindhi",
                            "Singhalese",
                            "Siswati",
                            "Slovak",
                            "Slovenian",
                            "Somali",
                            "Sudanese",
                            "Swahili",
                            "Swedish",
                            "Tagalog",
                            "Tajik",
                            "Tamil",
                            "Tatar",
                            "Tegulu",
                            "Thai",
                            "Tibetan",
                            "Tigrinya",
                            "Tonga",
                            "Tsonga",
                            "Turkish",
                            "Turkmen",
                            "Twi",
                            "Ukrainian",
                            "Urdu",
                            "Uzbek",
                            "Vietnamese",
                            "Volapuk",
                            "Welsh",
                            "Wolof",
                            "Xhosa",
                            "Yiddish",
                            "Yoruba",
                            "Zulu"};
    return list;
}

const Lines& StateSuggestions() {
    // Full state names rather than two-letter codes.
    static const Lines list{
        "Alaska",       "Alabama",        "Arizona",        "Arkansas",      "California",    "Colorado",
        "Connecticut",  "Delaware",       "Florida",        "Georgia",       "Idaho",         "Illinois",
        "Indiana",      "Iowa",           "Kansas",         "Kentucky",      "Louisiana",     "Maine",
        "Maryland",     "Massachusetts",  "Michigan",       "Minnesota",     "Mississippi",   "Missouri",
        "Montana",      "Nebraska",       "Nevada",         "New Hampshire", "New Jersey",    "New Mexico",
        "New York",     "North Carolina", "North Dakota",   "Ohio",          "Oklahoma",      "Oregon",
        "Pennsylvania", "Rhode Island",   "South Carolina", "South Dakota",  "Tennessee",     "Texas",
        "Utah",         "Vermont",        "Virginia",       "Washington",    "West Virginia", "Wisconsin",
        "Wyoming"};
    return list;
}

// Returns a copy of the list's own entry, so with noCase set, "freeware" against ProgramTypeList
// gives "Freeware" in the list's spelling. No list here has an empty entry, so an empty value
// gives the empty text.
std::string MatchEntry(const Lines& list, std::string_view value, bool noCase) {
    for (const auto& entry : list) {
        if (noCase ? SameTextNoCase(entry, value) : entry == value) return entry;
    }
    return {};
}

// Compares exactly, case included, unlike MatchEntry with noCase: in DayList "07" gives 7, "Day"
// gives 0 and "7" gives -1.
int EntryIndex(const Lines& list, std::string_view text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) return static_cast<int>(i);
    return -1;
}

} // namespace quillon
