/*
 * Converts the Settings record to and from Prefs.ini lines through one table, kKeys, whose rows
 * pair a key name with the member it fills and a kind that decides how the value is written and
 * parsed. SettingsToLines builds one SettingLine per row; ApplySettingsLines scans each line for
 * every key's plain or percent-marked opening tag and passes the value to SettingKey::Set. Values
 * holding '<', '>' or control characters are percent-encoded on writing and decoded on reading, so
 * each value fits on one line.
 */
#include "core/Settings.h"

#include <charconv>

namespace quillon {

namespace {

using S = Settings;

// Each builder sets only the member pointer matching its kind and leaves the other two null, which
// Get and Set rely on when they dereference by kind.
constexpr SettingKey Text(std::string_view name, std::string S::*member, std::string_view def = {}) {
    return SettingKey{name, SettingKind::Text, def, member, nullptr, nullptr, false};
}
// No default text: defaultIsFolder marks that the default comes from Settings::Defaults.
constexpr SettingKey Folder(std::string_view name, std::string S::*member) {
    return SettingKey{name, SettingKind::Text, {}, member, nullptr, nullptr, true};
}
// A flag's default is kept in its written form, "Y" or "N".
constexpr SettingKey Flag(std::string_view name, bool S::*member, bool def) {
    return SettingKey{name, SettingKind::Flag, def ? "Y" : "N", nullptr, member, nullptr, false};
}
constexpr SettingKey Int(std::string_view name, int S::*member, std::string_view def, int minimum,
                         int maximum) {
    return SettingKey{name, SettingKind::Int, def, nullptr, nullptr, member, false, minimum, maximum};
}

// Stands in place of the '>' after the key name, so an encoded opening tag reads <Key
// encoding="percent">.
constexpr std::string_view kEncodedMark = " encoding=\"percent\">";

// In the order Prefs.ini is written.
const SettingKey kKeys[] = {
    Flag("Do_Not_Use_SMTP", &S::Do_Not_Use_SMTP, false),
    Text("SMTP_Server", &S::SMTP_Server),
    Text("SMTP_Port", &S::SMTP_Port, "25"),
    Flag("SMTP_Auth", &S::SMTP_Auth, false),
    Text("SMTP_Login", &S::SMTP_Login),
    Text("SMTP_Password", &S::SMTP_Password),
    Text("Proxy_Server", &S::Proxy_Server),
    Text("Proxy_Port", &S::Proxy_Port, "3128"),
    Text("Proxy_Type", &S::Proxy_Type),
    Flag("Proxy_Auth", &S::Proxy_Auth, false),
    Text("Proxy_User", &S::Proxy_User),
    Text("Proxy_Password", &S::Proxy_Password),
    Text("Proxy_Bypass", &S::Proxy_Bypass),
    Text("FTPProxy_Server", &S::FTPProxy_Server),
    Text("FTPProxy_Port", &S::FTPProxy_Port, "3128"),
    Text("FTPProxy_Type", &S::FTPProxy_Type),
    Flag("FTPProxy_Auth", &S::FTPProxy_Auth, false),
    Text("FTPProxy_User", &S::FTPProxy_User),
    Text("FTPProxy_Password", &S::FTPProxy_Password),
    Flag("Quick_Tips", &S::Quick_Tips, true),
    Flag("Popup_Tips", &S::Popup_Tips, true),
    Int("HTTP_Expire", &S::HTTP_Expire, "60", 1, 999),
    Text("Upload_FTP_Host", &S::Upload_FTP_Host),
    Text("Upload_FTP_Port", &S::Upload_FTP_Port),
    Text("Upload_FTP_User", &S::Upload_FTP_User),
    Text("Upload_FTP_Password", &S::Upload_FTP_Password),
    Flag("Upload_FTP_LowerCase", &S::Upload_FTP_LowerCase, false),
    Flag("Upload_FTP_Passive", &S::Upload_FTP_Passive, false),
    Text("Upload_FTP_Dir", &S::Upload_FTP_Dir),
    Flag("Skip_Update_Report", &S::Skip_Update_Report, false),
    Flag("Update_On_Start", &S::Update_On_Start, false),
    Flag("Validate_Links", &S::Validate_Links, true),
    Flag("Hide_UnSuitable", &S::Hide_UnSuitable, false),
    Flag("Autocheck", &S::Autocheck, false),
    Flag("Play_Sound", &S::Play_Sound, false),
    Folder("XML_Dir", &S::XML_Dir),
    Folder("Icon_Dir", &S::Icon_Dir),
    Folder("Shot_Dir", &S::Shot_Dir),
    Folder("EXE_Dir", &S::EXE_Dir),
    // Keys added by this port.
    Text("Code_Page", &S::Code_Page, "CP1252"),
    Text("Package_Key", &S::Package_Key, "Qn7Rk2Wp9Lx4Vb6H"),
    Text("Package_Default_Key", &S::Package_Default_Key, "QnDef07"),
    Int("Parallel_Sites", &S::Parallel_Sites, "1", 1, 100),
    Text("PAD_Editor_URL", &S::PAD_Editor_URL, "http://www.padgen.org"),
    Text("PAD_Info_URL", &S::PAD_Info_URL, "http://www.asp-shareware.org/pad"),
    Text("Connection_Test_URL", &S::Connection_Test_URL, "http://www.example.com/"),
    Text("Database_Server", &S::Database_Server),
    Text("Database_Account", &S::Database_Account),
    Text("Database_Key", &S::Database_Key),
    Text("Error_Report_URL", &S::Error_Report_URL),
    Text("Error_Report_Sender", &S::Error_Report_Sender),
};

// Decimal text with an optional sign; blanks around it are allowed.
bool ParseDecimal(std::string_view text, int& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // std::from_chars takes a leading '-' but not '+', so '+' is dropped here; " +42\t" gives 42
    // and "-7" gives -7.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text such as "4x" leaves end short of the view's end, and a value beyond int gives
    // result_out_of_range; both return false with out untouched.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

constexpr char kHex[] = "0123456789ABCDEF";

std::string PercentEncode(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        // '%' is encoded too so decoding cannot mistake a literal "%3C" in the value for an
        // escape; bytes from 0x80 up pass unchanged. Example: '<' (0x3C) becomes "%3C", a line
        // feed (0x0A) becomes "%0A".
        if (c == '%' || c == '<' || c == '>' || IsControl(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

// Accepts either letter case although PercentEncode writes only upper case; -1 marks a non-hex
// character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A '%' not followed by two hexadecimal digits stands for itself.
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            // Both digits must be valid: "a%3Cb" gives "a<b", while "%zz" is copied as it is.
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

// '%' alone does not force encoding, since a plain line is read back without decoding.
bool NeedsSettingEncoding(std::string_view value) {
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '<' || c == '>' || IsControl(c)) return true;
    }
    return false;
}

std::string SettingLine(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() * 2 + value.size() + 24);
    line.append("<").append(key);
    // Example: key Proxy_Bypass with value "a<b" gives <Proxy_Bypass
    // encoding="percent">a%3Cb</Proxy_Bypass>, while "50%" stays plain.
    if (NeedsSettingEncoding(value))
        line.append(kEncodedMark).append(PercentEncode(value));
    else
        line.append(">").append(value);
    line.append("</").append(key).append(">");
    return line;
}

Settings Settings::Defaults(const std::string& folderPath) {
    Settings s;
    // Only the four folder members are set; every other member keeps its in-class initializer, and
    // the table's defaultText is not consulted.
    s.XML_Dir = s.Icon_Dir = s.Shot_Dir = s.EXE_Dir = folderPath;
    return s;
}

std::string SettingKey::Get(const Settings& s) const {
    switch (kind) {
    case SettingKind::Text: return s.*text;
    case SettingKind::Flag: return (s.*flag) ? "Y" : "N";
    // Written as plain decimal, e.g. 60 as "60", the form ParseDecimal reads back.
    case SettingKind::Int: return std::to_string(s.*number);
    }
    return {};
}

bool SettingKey::Set(Settings& s, std::string_view value) const {
    switch (kind) {
    case SettingKind::Text: s.*text = std::string(value); return true;
    // Only an exact "Y" sets the flag; "y", "Yes" or an empty value clear it.
    case SettingKind::Flag: s.*flag = (value == "Y"); return true;
    case SettingKind::Int: {
        int parsed = 0;
        // Out-of-range values are rejected, not clamped: for HTTP_Expire (1..999) " 30 " is stored
        // as 30, while "0" or "1000" returns false and leaves the member as it was.
        if (!ParseDecimal(value, parsed) || parsed < minimum || parsed > maximum) return false;
        s.*number = parsed;
        return true;
    }
    }
    return false;
}

std::span<const SettingKey> SettingKeys() { return kKeys; }

const SettingKey* FindSettingKey(std::string_view name) {
    // Case-insensitive linear match on the key name; the first matching row is returned, nullptr
    // when none matches.
    for (const SettingKey& key : kKeys)
        if (SameTextNoCase(key.name, name)) return &key;
    return nullptr;
}

Lines SettingsToLines(const Settings& settings) {
    Lines lines;
    lines.reserve(std::size(kKeys));
    for (const SettingKey& key : kKeys) lines.push_back(SettingLine(key.name, key.Get(settings)));
    return lines;
}

void ApplySettingsLines(const Lines& lines, Settings& settings) {
    std::string tag;
    std::string encodedTag;
    for (const std::string& line : lines) {
        // Every line is tested against every key, so one line carrying two tags sets both.
        for (const SettingKey& key : kKeys) {
            tag.assign("<").append(key.name).append(">");
            encodedTag.assign("<").append(key.name).append(kEncodedMark);
            // The plain tag is tried first; it cannot match a marked line, where the key name is
            // followed by a blank rather than '>'.
            if (ContainsNoCase(line, tag)) {
                key.Set(settings, TagContent(line));
            } else if (ContainsNoCase(line, encodedTag)) {
                // The value stands after the marked tag, up to the closing one.
                const int at = PosNoCase(line, encodedTag);
                const std::string_view rest = std::string_view(line).substr(at - 1 + encodedTag.size());
                // The value ends at the first '<' after the mark, which is the closing tag because
                // an encoded value never holds a raw '<'.
                key.Set(settings, PercentDecode(rest.substr(0, rest.find('<'))));
            }
        }
    }
}

} // namespace quillon
