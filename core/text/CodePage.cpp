#include "core/text/CodePage.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quillon {

namespace {

// One single-byte code page as two lookup tables. The tables are built once
// per code page with iconv (one descriptor, used under the registry lock) and
// never change afterwards, so every conversion is a lock-free table lookup
// that any thread may run.
struct Table {
    std::string name;
    std::array<char16_t, 256> toWide{};
    // UTF-16 code unit -> byte + 1; 0 when the code page lacks the character.
    std::vector<unsigned short> fromWide = std::vector<unsigned short>(65536, 0);
};

// Decodes one byte; returns false when iconv calls it an incomplete
// multi-byte sequence or gives more than one UTF-16 unit for it (the
// encoding is not single-byte), and sets `undefined` when the code page
// leaves the byte undefined.
bool DecodeByte(iconv_t cd, unsigned char byte, char16_t& out, bool& undefined) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[1] = {static_cast<char>(byte)};
    char16_t buf[4] = {};
    char* inp = in;
    size_t inLeft = 1;
    char* outp = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    undefined = false;
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
        if (errno == EILSEQ) {
            undefined = true;
            return true;
        }
        return false;
    }
    // Flush any pending shift state; a stateful encoding is refused.
    if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) return false;
    size_t units = (sizeof buf - outLeft) / sizeof(char16_t);
    if (units != 1) return false;
    out = buf[0];
    return true;
}

std::unique_ptr<Table> BuildTable(const std::string& name) {
    // UTF-16 in the machine's own byte order, so the units can be read as
    // char16_t directly.
    const char* wide = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    iconv_t cd = iconv_open(wide, name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    auto table = std::make_unique<Table>();
    table->name = name;
    bool ok = true;
    for (int b = 0; b < 256 && ok; ++b) {
        char16_t c = 0;
        bool undefined = false;
        ok = DecodeByte(cd, static_cast<unsigned char>(b), c, undefined);
        // A byte the code page leaves undefined stands for the character
        // with the same number, so byte strings survive the round trip.
        table->toWide[b] = undefined ? static_cast<char16_t>(b) : c;
    }
    iconv_close(cd);
    if (!ok) return nullptr;
    // Fill the reverse table from the high bytes down so that, should two
    // bytes decode to one character, the lower byte wins.
    for (int b = 255; b >= 0; --b) table->fromWide[table->toWide[b]] = static_cast<unsigned short>(b + 1);
    return table;
}

std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}

// Tables stay alive for the whole process: a conversion running on another
// thread may still use the former table after Set.
std::map<std::string, std::unique_ptr<Table>>& Registry() {
    static std::map<std::string, std::unique_ptr<Table>> tables;
    return tables;
}

const Table* Lookup(const std::string& name) {
    std::lock_guard lock(RegistryLock());
    auto& tables = Registry();
    auto it = tables.find(name);
    if (it != tables.end()) return it->second.get();
    auto table = BuildTable(name);
    if (!table) return nullptr;
    const Table* raw = table.get();
    tables.emplace(name, std::move(table));
    return raw;
}

std::atomic<const Table*> g_current{nullptr};

const Table& Current() {
    const Table* t = g_current.load(std::memory_order_acquire);
    if (t) return *t;
    t = Lookup("CP1252");
    const Table* expected = nullptr;
    g_current.compare_exchange_strong(expected, t, std::memory_order_acq_rel);
    return *g_current.load(std::memory_order_acquire);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one well-formed UTF-8 sequence at pos (RFC 3629: no overlong
// forms, no encoded surrogates, nothing above U+10FFFF). Returns the number
// of bytes used, 0 for a malformed or truncated sequence.
size_t DecodeUtf8(std::string_view s, size_t pos, char32_t& cp) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (pos + len > s.size()) return 0;
    for (size_t i = 1; i < len; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

} // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool CodePage::Set(const std::string& name) {
    const Table* t = Lookup(name);
    if (!t) return false;
    g_current.store(t, std::memory_order_release);
    return true;
}

std::string CodePage::Current() { return quillon::Current().name; }

std::u16string ToWide(std::string_view text) {
    const Table& t = quillon::Current();
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = t.toWide[static_cast<unsigned char>(text[i])];
    return out;
}

std::string FromWide(std::u16string_view text, Unconvertible& lost) {
    const Table& t = quillon::Current();
    lost = {};
    auto missing = [&](char32_t c) {
        if (lost.count++ == 0) lost.first = c;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // No single-byte code page holds a character outside the BMP.
            missing(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            out += '?';
            ++i;
            continue;
        }
        unsigned short b = t.fromWide[c];
        if (b) {
            out += static_cast<char>(b - 1);
        } else {
            missing(c);
            out += '?';
        }
    }
    return out;
}

std::string FromWide(std::u16string_view text) {
    Unconvertible lost;
    return FromWide(text, lost);
}

std::optional<char32_t> FirstUnconvertible(std::u16string_view text) {
    Unconvertible lost;
    FromWide(text, lost);
    if (!lost.Any()) return std::nullopt;
    return lost.first;
}

std::optional<std::string> FromWideStrict(std::u16string_view text, char32_t* lacking) {
    Unconvertible lost;
    std::string bytes = FromWide(text, lost);
    if (lost.Any()) {
        if (lacking) *lacking = lost.first;
        return std::nullopt;
    }
    return bytes;
}

std::string CodePointName(char32_t character) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (char32_t v = character; v != 0 || hex.size() < 4; v >>= 4) hex.insert(hex.begin(), digits[v & 0xF]);
    return "U+" + hex;
}

std::string UnconvertibleMessage(char32_t character) {
    const bool printable = character >= 0x20 && !(character >= 0x7F && character <= 0x9F) &&
                           !(character >= 0xD800 && character <= 0xDFFF) && character <= 0x10FFFF;
    std::string text;
    if (printable) {
        text += '"';
        AppendUtf8(text, character);
        text += "\" (";
        text += CodePointName(character);
        text += ")";
    } else {
        text += CodePointName(character);
    }
    text += " cannot be stored in the code page ";
    text += CodePage::Current();
    text += " (the Code_Page setting in Prefs.ini)";
    return text;
}

std::u16string Utf8ToWide(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        size_t n = DecodeUtf8(utf8, i, cp);
        if (n == 0) return {};
        AppendUtf16(out, cp);
        i += n;
    }
    return out;
}

std::u16string Utf8ToWideLenient(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        size_t n = DecodeUtf8(utf8, i, cp);
        if (n == 0) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += n;
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        size_t n = DecodeUtf8(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, cp);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string CodePageToUtf8(std::string_view text) { return WideToUtf8(ToWide(text)); }

std::string Utf8ToCodePage(std::string_view utf8) { return FromWide(Utf8ToWideLenient(utf8)); }

std::string Utf8ToCodePage(std::string_view utf8, Unconvertible& lost) {
    return FromWide(Utf8ToWideLenient(utf8), lost);
}

} // namespace quillon
