#pragma once
// The settings record: the values of Prefs.ini, one member per key, named
// after the key. The key table (SettingKeys) drives reading and writing, so
// a new setting is one member plus one row of the table.
#include <span>
#include <string>
#include <string_view>

#include "core/text/TextHelpers.h"

namespace quillon {

struct Settings {
    bool Do_Not_Use_SMTP = false;
    std::string SMTP_Server;
    std::string SMTP_Port = "25";
    bool SMTP_Auth = false;
    std::string SMTP_Login;
    std::string SMTP_Password;
    std::string Proxy_Server;
    std::string Proxy_Port = "3128";
    std::string Proxy_Type;
    bool Proxy_Auth = false;
    std::string Proxy_User;
    std::string Proxy_Password;
    // Hosts reached without the proxy: a comma-separated list as no_proxy
    // takes it ("localhost,.example.org,10.0.0.1"); "*" for every host.
    std::string Proxy_Bypass;
    std::string FTPProxy_Server;
    std::string FTPProxy_Port = "3128";
    std::string FTPProxy_Type;
    bool FTPProxy_Auth = false;
    std::string FTPProxy_User;
    std::string FTPProxy_Password;
    bool Quick_Tips = true;
    bool Popup_Tips = true;
    int HTTP_Expire = 60;
    std::string Upload_FTP_Host;
    std::string Upload_FTP_Port;
    std::string Upload_FTP_User;
    std::string Upload_FTP_Password;
    bool Upload_FTP_LowerCase = false;
    bool Upload_FTP_Passive = false;
    std::string Upload_FTP_Dir;
    bool Skip_Update_Report = false;
    bool Update_On_Start = false;
    bool Validate_Links = true;
    bool Hide_UnSuitable = false;
    bool Autocheck = false;
    bool Play_Sound = false;
    std::string XML_Dir;
    std::string Icon_Dir;
    std::string Shot_Dir;
    std::string EXE_Dir;
    // Keys of this port, written after the ones above.
    std::string Code_Page = "CP1252"; // applied with CodePage::Set at start
    std::string Package_Key = "Qn7Rk2Wp9Lx4Vb6H";
    std::string Package_Default_Key = "QnDef07";
    int Parallel_Sites = 1;
    // The PAD editor's and the PAD specification's web addresses written
    // into generated PAD files.
    std::string PAD_Editor_URL = "http://www.padgen.org";
    std::string PAD_Info_URL = "http://www.asp-shareware.org/pad";
    // The plain-text document fetched by the Preferences connection test;
    // the test passes when its first line is "COMPLETE".
    std::string Connection_Test_URL = "http://www.example.com/";
    // The site database server ("https://host/base"; requests go to its
    // /getdbfile.php) and the user's account there. The key is a secret
    // like the passwords above: kept in Prefs.ini only, never shown.
    std::string Database_Server;
    std::string Database_Account;
    std::string Database_Key;
    // Where "Send Error Report" posts its report ("https://host"; the
    // request goes to its /cgi-bin/mail2.cgi) and the sender address it
    // names. Both empty: no report is sent.
    std::string Error_Report_URL;
    std::string Error_Report_Sender;

    // The defaults, with the four *_Dir folders set to folderPath (the data
    // folder path with its trailing '/').
    static Settings Defaults(const std::string& folderPath);
};

enum class SettingKind {
    Text,
    Flag,
    Int
};

// One row of the key table. Exactly one of the member pointers is set,
// matching kind. defaultIsFolder marks the *_Dir keys whose default is the
// data folder path rather than defaultText.
struct SettingKey {
    std::string_view name;
    SettingKind kind;
    std::string_view defaultText;
    std::string Settings::*text = nullptr;
    bool Settings::*flag = nullptr;
    int Settings::*number = nullptr;
    bool defaultIsFolder = false;
    // The values an integer key accepts; others leave the member unchanged.
    int minimum = 0;
    int maximum = 0;

    // The value as written to the file ("Y"/"N" for flags, decimal for ints).
    std::string Get(const Settings& s) const;
    // Takes a value read from the file: flags are set only by exactly "Y";
    // an integer that is not decimal text or lies outside minimum..maximum
    // leaves the member unchanged and gives false.
    bool Set(Settings& s, std::string_view value) const;
};

// True for a text value that a plain "<Key>value</Key>" line cannot carry:
// one holding '<', '>' or a control character (line breaks and tabs
// included). Such a value is written in a line whose opening tag is marked,
// <Key encoding="percent">...</Key>, with '%', '<', '>' and the control
// characters as '%' and two hexadecimal digits; every other byte (blanks,
// '&', letters of the code page) stays as it is. A plain line never holds
// the mark, so old files read exactly as they always did.
bool NeedsSettingEncoding(std::string_view value);
// The line for one key and its value as Prefs.ini holds it.
std::string SettingLine(std::string_view key, std::string_view value);

// Every key in the order it is written.
std::span<const SettingKey> SettingKeys();
const SettingKey* FindSettingKey(std::string_view name);

// Lines as Prefs.ini holds them: "<Key>value</Key>", one per key in table order.
Lines SettingsToLines(const Settings& settings);
// Applies every line that holds a key's tag (any letter case, anywhere in
// the line); the value is TagContent of the line; the last line wins; lines
// holding no key are ignored.
void ApplySettingsLines(const Lines& lines, Settings& settings);

} // namespace quillon
