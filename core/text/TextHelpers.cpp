#include "core/text/TextHelpers.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale.h>

namespace quillon {

namespace {

char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Low(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Replace(std::string_view text, char from, char to) {
    std::string out(text);
    for (char& c : out)
        if (c == from) c = to;
    return out;
}

// Trims blanks (code 32) on both ends.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A signed decimal integer with optional blanks around it.
bool ParseInteger(std::string_view text, long long& value) {
    std::string_view s = TrimBlanks(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// A floating-point number written with the given decimal separator, with
// optional blanks around it, an optional sign and an optional exponent.
bool ParseFloat(std::string_view text, char separator, double& value) {
    std::string s(TrimBlanks(text));
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    if (s.empty() || s.front() == '+') return false;
    if (separator != '.') {
        if (s.find('.') != std::string::npos) return false;
        for (char& c : s)
            if (c == separator) c = '.';
    }
    // Only plain decimal forms: no "inf", "nan" or hexadecimal.
    for (char c : s)
        if (!(IsDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(value);
}

// Fifteen significant digits, general format, exponent written as E<n>.
std::string FormatFloat(double v, char separator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s(buf);
    auto e = s.find('E');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    if (s == "-0") s = "0";
    for (char& c : s)
        if (c == '.') c = separator;
    return s;
}

std::atomic<bool> g_decimalComma{false};

// Case-folded search shared by the NoCase helpers.
size_t FindNoCase(std::string_view text, std::string_view pattern, size_t from = 0) {
    if (pattern.size() > text.size()) return std::string_view::npos;
    // A first character without case (the '<' of a tag): only where it
    // occurs can the pattern start, and memchr finds those places fast.
    const bool caseless = !pattern.empty() && Up(pattern[0]) == Low(pattern[0]);
    for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
        if (caseless && (i = text.find(pattern[0], i)) == std::string_view::npos) break;
        if (i + pattern.size() > text.size()) break;
        size_t j = 0;
        while (j < pattern.size() && Up(text[i + j]) == Up(pattern[j])) ++j;
        if (j == pattern.size()) return i;
    }
    return std::string_view::npos;
}

} // namespace

// --- Tags and entities ------------------------------------------------------

std::string TagContent(std::string_view line) {
    auto gt = line.find('>');
    if (gt == std::string_view::npos) return {};
    std::string out;
    for (size_t i = gt + 1; i < line.size() && line[i] != '<'; ++i)
        if (line[i] != '>') out += line[i];
    return out;
}

namespace {
std::string Decode(std::string_view text, bool nbsp) {
    struct Entity {
        std::string_view name;
        char replacement;
    };
    static constexpr Entity kWithNbsp[] = {
        {"&quot;", '"'}, {"&nbsp;", ' '}, {"&apos;", '\''}, {"&amp;", '&'}};
    static constexpr Entity kPlain[] = {{"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool matched = false;
        if (text[i] == '&') {
            const Entity* begin = nbsp ? std::begin(kWithNbsp) : std::begin(kPlain);
            const Entity* end = nbsp ? std::end(kWithNbsp) : std::end(kPlain);
            for (const Entity* e = begin; e != end; ++e) {
                if (text.substr(i, e->name.size()) == e->name) {
                    out += e->replacement;
                    i += e->name.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) out += text[i++];
    }
    return out;
}

template <typename Str, typename View>
Str Encode(View text) {
    Str out;
    out.reserve(text.size());
    for (auto c : text) {
        switch (c) {
        case '\'':
            for (char e : std::string_view("&apos;")) out += static_cast<typename Str::value_type>(e);
            break;
        case '"':
            for (char e : std::string_view("&quot;")) out += static_cast<typename Str::value_type>(e);
            break;
        case '&':
            for (char e : std::string_view("&amp;")) out += static_cast<typename Str::value_type>(e);
            break;
        default: out += c;
        }
    }
    return out;
}
} // namespace

std::string DecodeEntities(std::string_view text) { return Decode(text, false); }
std::string DecodeEntitiesNbsp(std::string_view text) { return Decode(text, true); }
std::string EncodeEntities(std::string_view text) { return Encode<std::string>(text); }
std::u16string EncodeEntities(std::u16string_view text) { return Encode<std::u16string>(text); }

std::string DoubleAmpersands(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// --- Cleaning -----------------------------------------------------------------

std::string RIS(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != ',' && c != '.' && c != '/' && c != ':' && c != '\\') kept += c;
    return TrimLeading(TrimTrailing(kept));
}

std::string TrimLeading(std::string_view text) {
    size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return std::string(text);
    return std::string(text.substr(i));
}

std::string TrimTrailing(std::string_view text) {
    size_t i = text.find_last_not_of(' ');
    if (i == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, i + 1));
}

std::string RemoveDoubleSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

std::u16string CollapseSpaces(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u' ' && (out.empty() || out.back() == u' ')) continue;
        out += c;
    }
    return out;
}

std::string UpperCyr(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        if (b > 223)
            c = static_cast<char>(b - 32);
        else
            c = Up(c);
    }
    return out;
}

std::string Capitalize(std::string_view text) {
    std::string out = LowerCase(text);
    if (!out.empty()) out[0] = Up(out[0]);
    return out;
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Up(c);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Low(c);
    return out;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Up(a[i]) != Up(b[i])) return false;
    return true;
}

bool AllCharsIn(std::string_view text, std::string_view set) {
    for (char c : text)
        if (set.find(c) == std::string_view::npos) return false;
    return true;
}

std::string KeepCharsIn(std::string_view text, std::string_view set) {
    std::string out;
    for (char c : text)
        if (set.find(c) != std::string_view::npos) out += c;
    return out;
}

bool ContainsNoCase(std::string_view text, std::string_view pattern) {
    return FindNoCase(text, pattern) != std::string_view::npos;
}

int PosNoCase(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;
    size_t i = FindNoCase(text, pattern);
    return i == std::string_view::npos ? -1 : static_cast<int>(i) + 1;
}

std::u16string FirstItems(std::u16string_view text, int n) {
    std::u16string out;
    if (n < 1) return out;
    int counter = 1;
    for (char16_t c : text) {
        out += c;
        if (c == u',') ++counter;
        if (counter >= n) break;
    }
    if (!out.empty() && out.back() == u' ') out.pop_back();
    if (!out.empty() && out.back() == u',') out.pop_back();
    return out;
}

std::string ShiftChars(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>((static_cast<unsigned char>(c) + kShiftCharsOffset) & 0xFF);
    return out;
}

// --- URL encoding -------------------------------------------------------------

std::string UrlEncode(std::string_view text, bool blanksAsPercent) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || IsDigit(c) || c == '*' || c == '-' ||
            c == '.' || c == '@' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += blanksAsPercent ? "%20" : "+";
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::string SpacesToPercent20(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string CutScheme(std::string_view url) {
    const std::string head = UpperCase(url.substr(0, 8));
    size_t cut = 0;
    // The secure forms carry one more letter before "://".
    if (head.rfind("HTTPS://", 0) == 0)
        cut = 8;
    else if (head.rfind("HTT", 0) == 0)
        cut = 7;
    else if (head.rfind("FTPS://", 0) == 0)
        cut = 7;
    else if (head.rfind("FTP", 0) == 0)
        cut = 6;
    else
        return {};
    return url.size() > cut ? std::string(url.substr(cut)) : std::string();
}

std::string UrlDecode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// --- Numbers ------------------------------------------------------------------

std::string DotToComma(std::string_view text) { return Replace(text, '.', ','); }
std::string CommaToDot(std::string_view text) { return Replace(text, ',', '.'); }

void SetDecimalComma(bool commaIsSeparator) { g_decimalComma.store(commaIsSeparator); }
bool DecimalComma() { return g_decimalComma.load(); }

bool DetectDecimalComma() {
    // The user's numeric locale from the environment, without touching the
    // process-wide locale.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return false;
    const char* text = "1,1";
    char* end = nullptr;
    errno = 0;
    double v = strtod_l(text, &end, loc);
    freelocale(loc);
    return end == text + 3 && errno == 0 && v > 1.0;
}

std::string ToLocaleDecimal(std::string_view text) {
    return DecimalComma() ? DotToComma(text) : CommaToDot(text);
}

std::string NormalizeNumber(std::string_view text) {
    char sep = DecimalComma() ? ',' : '.';
    double v;
    if (ParseFloat(text, sep, v)) return FormatFloat(v, sep);
    if (ParseFloat(DotToComma(text), sep, v)) return FormatFloat(v, sep);
    return std::string(text);
}

long long DigitsToInt(std::string_view text) {
    long long v = 0;
    bool saturated = false;
    for (char c : text) {
        if (!IsDigit(c)) continue;
        int d = c - '0';
        if (saturated || v > (LLONG_MAX - d) / 10) {
            saturated = true;
            v = LLONG_MAX;
            continue;
        }
        v = v * 10 + d;
    }
    if (!text.empty() && text[0] == '-') return -v;
    return v;
}

std::string BytesToKB(std::string_view text) {
    long long n;
    if (!ParseInteger(text, n)) return "0";
    bool neg = n < 0;
    unsigned long long a =
        neg ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    unsigned long long q = a / 1024, r = a % 1024;
    if (r > 512 || (r == 512 && (q & 1))) ++q;
    return (neg && q ? "-" : "") + std::to_string(q);
}

std::string BytesToMB(std::string_view text) {
    long long n;
    if (!ParseInteger(text, n)) return "0";
    if (n == 0) return "0";
    double mb = static_cast<double>(n) / 1024.0 / 1024.0;
    // Two significant digits by way of the exponent form, then written out
    // in plain notation.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1e", std::fabs(mb));
    std::string s(buf); // d.de±xx
    std::string digits = {s[0], s[2]};
    int exp = std::atoi(s.c_str() + s.find('e') + 1);
    std::string out;
    if (exp >= 1) {
        out = digits;
        while (static_cast<int>(out.size()) < exp + 1) out += '0';
        if (static_cast<int>(out.size()) > exp + 1) out.insert(static_cast<size_t>(exp + 1), ".");
    } else if (exp == 0) {
        out = std::string(1, digits[0]) + "." + digits[1];
    } else {
        out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    }
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return (n < 0 ? "-" : "") + out;
}

// --- Dates and boundaries -----------------------------------------------------

std::chrono::year_month_day ParseDayMonYear(std::string_view text) {
    auto fail = [&]() -> ConversionError {
        return ConversionError("'" + std::string(text) + "' is not a valid date");
    };
    size_t d1 = text.find('-');
    if (d1 == std::string_view::npos) throw fail();
    size_t d2 = text.find('-', d1 + 1);
    if (d2 == std::string_view::npos) throw fail();
    std::string_view dayPart = text.substr(0, d1);
    std::string month(text.substr(d1 + 1, d2 - d1 - 1));
    std::string_view yearPart = text.substr(d2 + 1);

    static constexpr const char* kEnglish[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Windows-1251 bytes of the Russian abbreviations, small then capital
    // first letter.
    static constexpr const char* kRussian[12] = {
        "\xFF\xED\xE2", "\xF4\xE5\xE2", "\xEC\xE0\xF0", "\xE0\xEF\xF0", "\xEC\xE0\xE9", "\xE8\xFE\xED",
        "\xE8\xFE\xEB", "\xE0\xE2\xE3", "\xF1\xE5\xED", "\xEE\xEA\xF2", "\xED\xEE\xFF", "\xE4\xE5\xEA"};
    static constexpr const char* kRussianCap[12] = {
        "\xDF\xED\xE2", "\xD4\xE5\xE2", "\xCC\xE0\xF0", "\xC0\xEF\xF0", "\xCC\xE0\xE9", "\xC8\xFE\xED",
        "\xC8\xFE\xEB", "\xC0\xE2\xE3", "\xD1\xE5\xED", "\xCE\xEA\xF2", "\xCD\xEE\xFF", "\xC4\xE5\xEA"};
    int found = 0;
    for (int m = 0; m < 12; ++m)
        if (ContainsNoCase(month, kEnglish[m])) found = m + 1;
    for (int m = 0; m < 12; ++m)
        if (month.find(kRussian[m]) != std::string::npos) found = m + 1;
    for (int m = 0; m < 12; ++m)
        if (month.find(kRussianCap[m]) != std::string::npos) found = m + 1;

    long long day, mon, year;
    if (!ParseInteger(dayPart, day) || day < 1) throw fail();
    if (found)
        mon = found;
    else if (!ParseInteger(month, mon))
        throw fail();
    std::string_view y = TrimBlanks(yearPart);
    if (!ParseInteger(y, year) || year < 0 || y.front() == '-') throw fail();
    if (y.size() <= 2) year += year < 50 ? 2000 : 1900;
    if (mon < 1 || mon > 12 || year < 1 || year > 9999 || day > 31) throw fail();
    std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(year)),
                                    std::chrono::month(static_cast<unsigned>(mon)),
                                    std::chrono::day(static_cast<unsigned>(day))};
    if (!ymd.ok()) throw fail();
    return ymd;
}

std::string MakeBoundary() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d%03d", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return std::string(29, '-') + buf;
}

// --- Names from outside -------------------------------------------------------

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

} // namespace quillon
