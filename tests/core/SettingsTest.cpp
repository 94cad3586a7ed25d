/*
 * Checks how the preferences are saved to and read from Prefs.ini and blacklist.ini through
 * AppCore, and the key table that drives both. Saving writes one tagged line per table entry, in
 * table order, joined by CR LF with no break after the last line, and leaves the file private to
 * its owner. Reading finds each tag anywhere in a line and in any letter case, lets the last line
 * for a key win, and keeps the current value when a line cannot be accepted. Values that a plain
 * line cannot carry are written percent-encoded behind an encoding attribute. Each test builds its
 * own TempTree and AppCore.
 */
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/AppCore.h"
#include "core/Settings.h"
#include "core/text/FileIO.h"

namespace quillon {
namespace {

using test::ReadRaw;
using test::TempTree;
using test::WriteRaw;

// The byte-exact Prefs.ini that the defaults produce; the four folder keys take the data folder
// with a trailing slash, and the last line has no CR LF after it.
std::string Expected(const std::string& folder) {
    return "<Do_Not_Use_SMTP>N</Do_Not_Use_SMTP>\r\n"
           "<SMTP_Server></SMTP_Server>\r\n"
           "<SMTP_Port>25</SMTP_Port>\r\n"
           "<SMTP_Auth>N</SMTP_Auth>\r\n"
           "<SMTP_Login></SMTP_Login>\r\n"
           "<SMTP_Password></SMTP_Password>\r\n"
           "<Proxy_Server></Proxy_Server>\r\n"
           "<Proxy_Port>3128</Proxy_Port>\r\n"
           "<Proxy_Type></Proxy_Type>\r\n"
           "<Proxy_Auth>N</Proxy_Auth>\r\n"
           "<Proxy_User></Proxy_User>\r\n"
           "<Proxy_Password></Proxy_Password>\r\n"
           "<Proxy_Bypass></Proxy_Bypass>\r\n"
           "<FTPProxy_Server></FTPProxy_Server>\r\n"
           "<FTPProxy_Port>3128</FTPProxy_Port>\r\n"
           "<FTPProxy_Type></FTPProxy_Type>\r\n"
           "<FTPProxy_Auth>N</FTPProxy_Auth>\r\n"
           "<FTPProxy_User></FTPProxy_User>\r\n"
           "<FTPProxy_Password></FTPProxy_Password>\r\n"
           "<Quick_Tips>Y</Quick_Tips>\r\n"
           "<Popup_Tips>Y</Popup_Tips>\r\n"
           "<HTTP_Expire>60</HTTP_Expire>\r\n"
           "<Upload_FTP_Host></Upload_FTP_Host>\r\n"
           "<Upload_FTP_Port></Upload_FTP_Port>\r\n"
           "<Upload_FTP_User></Upload_FTP_User>\r\n"
           "<Upload_FTP_Password></Upload_FTP_Password>\r\n"
           "<Upload_FTP_LowerCase>N</Upload_FTP_LowerCase>\r\n"
           "<Upload_FTP_Passive>N</Upload_FTP_Passive>\r\n"
           "<Upload_FTP_Dir></Upload_FTP_Dir>\r\n"
           "<Skip_Update_Report>N</Skip_Update_Report>\r\n"
           "<Update_On_Start>N</Update_On_Start>\r\n"
           "<Validate_Links>Y</Validate_Links>\r\n"
           "<Hide_UnSuitable>N</Hide_UnSuitable>\r\n"
           "<Autocheck>N</Autocheck>\r\n"
           "<Play_Sound>N</Play_Sound>\r\n"
           "<XML_Dir>" +
           folder +
           "</XML_Dir>\r\n"
           "<Icon_Dir>" +
           folder +
           "</Icon_Dir>\r\n"
           "<Shot_Dir>" +
           folder +
           "</Shot_Dir>\r\n"
           "<EXE_Dir>" +
           folder +
           "</EXE_Dir>\r\n"
           "<Code_Page>CP1252</Code_Page>\r\n"
           "<Package_Key>Qn7Rk2Wp9Lx4Vb6H</Package_Key>\r\n"
           "<Package_Default_Key>QnDef07</Package_Default_Key>\r\n"
           "<Parallel_Sites>1</Parallel_Sites>\r\n"
           "<PAD_Editor_URL>http://www.padgen.org</PAD_Editor_URL>\r\n"
           "<PAD_Info_URL>http://www.asp-shareware.org/pad</PAD_Info_URL>\r\n"
           "<Connection_Test_URL>http://www.example.com/</Connection_Test_URL>\r\n"
           "<Database_Server></Database_Server>\r\n"
           "<Database_Account></Database_Account>\r\n"
           "<Database_Key></Database_Key>\r\n"
           "<Error_Report_URL></Error_Report_URL>\r\n"
           "<Error_Report_Sender></Error_Report_Sender>";
}

// A fresh AppCore that is given only the data folder writes the defaults on SaveINI, together with
// an empty blacklist.ini.
TEST(SettingsFile, DefaultsAreWrittenInTableOrderByteForByte) {
    TempTree tree;
    AppCore core{DataFolder(tree.Root())};
    core.SaveINI();
    const std::string folder = tree.Root().string() + "/";
    EXPECT_EQ(ReadRaw(tree / "Prefs.ini"), Expected(folder));
    EXPECT_EQ(ReadRaw(tree / "blacklist.ini"), "");
}

// The permission bits of the saved file must be exactly owner read and write, whatever the process
// umask would give.
TEST(SettingsFile, PrefsIsPrivateToTheUser) {
    TempTree tree;
    AppCore core{DataFolder(tree.Root())};
    core.Prefs().SMTP_Password = "secret";
    core.SaveINI();
    struct stat st {};
    ASSERT_EQ(::stat((tree / "Prefs.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A directory standing where Prefs.ini should go makes the write fail, and SaveINI must pass that
// on as IoError.
TEST(SettingsFile, WriteFailureReachesTheCaller) {
    TempTree tree;
    std::filesystem::create_directories(tree / "Prefs.ini" / "inside");
    AppCore core{DataFolder(tree.Root())};
    EXPECT_THROW(core.SaveINI(), IoError);
}

// A value for every key that differs from its default.
void SetEveryKey(Settings& s) {
    // n counts keys from 1 so that every Text value is distinct, Flag keys flip their default, and
    // Int keys get minimum + n capped at maximum; e.g. an Int key at position 22 with range 1 to
    // 999 gets 23.
    int n = 0;
    for (const SettingKey& key : SettingKeys()) {
        ++n;
        switch (key.kind) {
        case SettingKind::Text:
            key.Set(s, "value " + std::to_string(n) + " of " + std::string(key.name));
            break;
        case SettingKind::Flag: key.Set(s, key.defaultText == "Y" ? "N" : "Y"); break;
        case SettingKind::Int: key.Set(s, std::to_string(std::min(key.maximum, key.minimum + n))); break;
        }
    }
}

// Every key is saved with a non-default value along with a two-entry blacklist, then read into a
// new AppCore; each key must differ from its default and the whole record must render to the same
// lines as were saved.
TEST(SettingsFile, EveryKeySurvivesSaveAndLoad) {
    TempTree tree;
    const std::string folder = tree.Root().string() + "/";
    Lines written;
    {
        AppCore core{DataFolder(tree.Root())};
        SetEveryKey(core.Prefs());
        core.Blacklist() = {"Site One", "Site Two"};
        core.SaveINI();
        written = SettingsToLines(core.Prefs());
    }
    AppCore reread{DataFolder(tree.Root())};
    reread.LoadINI();
    const Settings defaults = Settings::Defaults(folder);
    for (const SettingKey& key : SettingKeys()) {
        SCOPED_TRACE(std::string(key.name));
        EXPECT_NE(key.Get(reread.Prefs()), key.Get(defaults));
    }
    EXPECT_EQ(SettingsToLines(reread.Prefs()), written);
    // Both flags default to N, so SetEveryKey set them to Y and the load must turn them into true.
    EXPECT_TRUE(reread.Prefs().Upload_FTP_LowerCase);
    EXPECT_TRUE(reread.Prefs().Upload_FTP_Passive);
    EXPECT_EQ(reread.Blacklist(), (Lines{"Site One", "Site Two"}));
}

// Names must be unique ignoring case, because reading matches tags in any case; each default must
// match its table record, with folder keys taking the folder given to Defaults, and a lower-case
// name must still find its key.
TEST(SettingsTable, KeysAreUniqueAndDefaultsMatchTheRecord) {
    const Settings defaults = Settings::Defaults("/data/");
    std::set<std::string> seen;
    for (const SettingKey& key : SettingKeys()) {
        SCOPED_TRACE(std::string(key.name));
        EXPECT_TRUE(seen.insert(UpperCase(key.name)).second);
        EXPECT_EQ(key.Get(defaults), key.defaultIsFolder ? "/data/" : std::string(key.defaultText));
        EXPECT_EQ(FindSettingKey(LowerCase(key.name)), &key);
    }
    EXPECT_EQ(FindSettingKey("No_Such_Key"), nullptr);
}

// One line to feed to ApplySettingsLines, the key to look up, and the text that key should report
// afterwards.
struct ReadCase {
    const char* line;
    const char* key;
    const char* expected; // as SettingKey::Get gives it
};

// A tag matches in any case and anywhere in the line, and a missing closing tag still yields the
// value. A flag is Y only for an exact "Y", so "y", "Yes" and empty give N. The FTPProxy_Port line
// must not set Proxy_Port, even though that name occurs inside its tag.
TEST(SettingsReading, TagIsFoundAnywhereInAnyCase) {
    const ReadCase cases[] = {
        {" <SMTP_Server>mail.example.com</SMTP_Server>", "SMTP_Server", "mail.example.com"},
        {"<smtp_login>me</smtp_login>", "SMTP_Login", "me"},
        {"junk <Proxy_Port>8080</Proxy_Port> junk", "Proxy_Port", "8080"},
        {"<Proxy_Type>Socks 5", "Proxy_Type", "Socks 5"},
        {"<SMTP_Auth>Y</SMTP_Auth>", "SMTP_Auth", "Y"},
        {"<Quick_Tips>y</Quick_Tips>", "Quick_Tips", "N"},
        {"<Validate_Links>Yes</Validate_Links>", "Validate_Links", "N"},
        {"<Popup_Tips></Popup_Tips>", "Popup_Tips", "N"},
        {"<http_expire>120</http_expire>", "HTTP_Expire", "120"},
        {"<FTPProxy_Port>21</FTPProxy_Port>", "Proxy_Port", "3128"},
        {"<XML_Dir>/home/me/pads</XML_Dir>", "XML_Dir", "/home/me/pads"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Fresh defaults for every case, so that a value left over from an earlier case cannot
        // make a check pass.
        Settings s = Settings::Defaults("/d/");
        ApplySettingsLines({c.line}, s);
        const SettingKey* key = FindSettingKey(c.key);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->Get(s), c.expected);
    }
}

// Lines are applied in order, so the later of two lines for one key wins; lines without a tag and
// unknown tags change nothing, which comparing with defaults plus the one port change confirms.
TEST(SettingsReading, LastLineWinsAndOtherLinesAreIgnored) {
    Settings s = Settings::Defaults("/d/");
    ApplySettingsLines({"<SMTP_Port>2525</SMTP_Port>", "no tag here", "<Unknown>x</Unknown>",
                        "<SMTP_Port>587</SMTP_Port>", "<Autocheck>Y</Autocheck>", "<Autocheck>N</Autocheck>"},
                       s);
    EXPECT_EQ(s.SMTP_Port, "587");
    EXPECT_FALSE(s.Autocheck);
    Settings untouched = Settings::Defaults("/d/");
    untouched.SMTP_Port = "587";
    EXPECT_EQ(SettingsToLines(s), SettingsToLines(untouched));
}

// A value that cannot be read keeps what the key held without stopping the lines after it; the
// last part shows that an empty HTTP_Expire keeps the 90 set just before, not the default 60.
TEST(SettingsReading, BadExpiryKeepsItsValueAndTheRestIsRead) {
    TempTree tree;
    WriteRaw(tree / "Prefs.ini",
             "<SMTP_Server>before</SMTP_Server>\r\n"
             "<HTTP_Expire>sixty</HTTP_Expire>\r\n"
             "<Proxy_Server>after</Proxy_Server>\r\n"
             "<Parallel_Sites>4x</Parallel_Sites>");
    AppCore core{DataFolder(tree.Root())};
    core.LoadINI();
    EXPECT_EQ(core.Prefs().SMTP_Server, "before");
    EXPECT_EQ(core.Prefs().Proxy_Server, "after");
    EXPECT_EQ(core.Prefs().HTTP_Expire, 60);
    EXPECT_EQ(core.Prefs().Parallel_Sites, 1);

    Settings s = Settings::Defaults("/d/");
    ApplySettingsLines({"<HTTP_Expire>90</HTTP_Expire>", "<HTTP_Expire></HTTP_Expire>"}, s);
    EXPECT_EQ(s.HTTP_Expire, 90);
}

// The test expects both files to be found under any letter case of their names; with no blacklist
// file, LoadINI empties the list instead of keeping the stale entry.
TEST(SettingsReading, BlacklistIsReplacedOnLoad) {
    TempTree tree;
    WriteRaw(tree / "prefs.INI", "<SMTP_Port>26</SMTP_Port>");
    AppCore core{DataFolder(tree.Root())};
    core.Blacklist() = {"stale"};
    core.LoadINI();
    EXPECT_EQ(core.Prefs().SMTP_Port, "26");
    EXPECT_TRUE(core.Blacklist().empty());

    WriteRaw(tree / "BlackList.ini", "Alpha Downloads\r\nBeta Soft\r\n");
    core.LoadINI();
    EXPECT_EQ(core.Blacklist(), (Lines{"Alpha Downloads", "Beta Soft"}));
}

// Any text a user can type survives a save and a load; only a value that a
// plain line cannot carry is written in the marked, percent-encoded form.
TEST(SettingsFile, AnyTextSurvivesAndOnlySpecialValuesAreMarked) {
    struct Case {
        const char* what;
        std::string value;
        std::string line; // as Prefs.ini holds it
    };
    // In these cases the percent form appears only for values with angle brackets, CR, LF or tab,
    // and then % itself is encoded as %25 so that decoding gives back "<%41>". Without the mark, %
    // and entity-like text are written as they are.
    const Case cases[] = {
        {"angle brackets", "pa<ss>word",
         "<SMTP_Password encoding=\"percent\">pa%3Css%3Eword</SMTP_Password>"},
        {"a percent beside a bracket", "<%41>",
         "<SMTP_Password encoding=\"percent\">%3C%2541%3E</SMTP_Password>"},
        {"line breaks and a tab", "a\r\nb\tc",
         "<SMTP_Password encoding=\"percent\">a%0D%0Ab%09c</SMTP_Password>"},
        {"only brackets", "<>", "<SMTP_Password encoding=\"percent\">%3C%3E</SMTP_Password>"},
        {"ampersand and entities stay plain", "a&b&lt;c", "<SMTP_Password>a&b&lt;c</SMTP_Password>"},
        {"blanks around stay plain", "  pass word  ", "<SMTP_Password>  pass word  </SMTP_Password>"},
        {"code page letters stay plain", "\xE9t\xE9 \xA3", "<SMTP_Password>\xE9t\xE9 \xA3</SMTP_Password>"},
        {"a lone percent stays plain", "100%41", "<SMTP_Password>100%41</SMTP_Password>"},
        {"empty", "", "<SMTP_Password></SMTP_Password>"},
    };
    // The value goes into two keys, so a marked line is followed by another key in two places of
    // the file and each following read is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        {
            AppCore core{DataFolder(tree.Root())};
            core.Prefs().SMTP_Password = c.value;
            core.Prefs().Proxy_User = c.value;
            core.SaveINI();
        }
        const std::string raw = ReadRaw(tree / "Prefs.ini");
        // Surrounding CR LF on both sides pins the whole line, since neither key is the first or
        // the last in the file.
        EXPECT_NE(raw.find("\r\n" + c.line + "\r\n"), std::string::npos) << raw;
        AppCore reread{DataFolder(tree.Root())};
        reread.LoadINI();
        EXPECT_EQ(reread.Prefs().SMTP_Password, c.value);
        EXPECT_EQ(reread.Prefs().Proxy_User, c.value);
        // The next key after the marked one is read as well.
        EXPECT_EQ(reread.Prefs().Proxy_Server, "");
        EXPECT_EQ(reread.Prefs().SMTP_Port, "25");
    }
}

// Unmarked lines are taken verbatim, so text that looks encoded stays as written; a marked line
// decodes only complete hex pairs and leaves a stray or short percent as text.
TEST(SettingsReading, OldLinesReadAsBeforeAndMarkedLinesAreDecoded) {
    const ReadCase cases[] = {
        // Lines an older program wrote: taken as they are, never decoded.
        {"<SMTP_Password>pa%3Css</SMTP_Password>", "SMTP_Password", "pa%3Css"},
        {"<SMTP_Password>a&lt;b</SMTP_Password>", "SMTP_Password", "a&lt;b"},
        // Marked lines, in any letter case, and a stray or short percent.
        {"<smtp_password ENCODING=\"percent\">x%3cy</smtp_password>", "SMTP_Password", "x<y"},
        {"<SMTP_Password encoding=\"percent\">50%</SMTP_Password>", "SMTP_Password", "50%"},
        {"<SMTP_Password encoding=\"percent\">%zz%4</SMTP_Password>", "SMTP_Password", "%zz%4"},
        // The mark on another key's tag does not leak.
        {"<FTPProxy_Port encoding=\"percent\">21</FTPProxy_Port>", "Proxy_Port", "3128"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.line);
        Settings s = Settings::Defaults("/d/");
        ApplySettingsLines({c.line}, s);
        EXPECT_EQ(FindSettingKey(c.key)->Get(s), c.expected);
    }
}

// A number outside what the setting allows keeps the default, as a word does.
TEST(SettingsReading, NumbersOutOfRangeKeepTheirDefaults) {
    struct Case {
        const char* key;
        const char* value;
        int expected;
    };
    // HTTP_Expire accepts 1 to 999 and Parallel_Sites 1 to 100; outside those, and for words or a
    // number too large for int, the default 60 or 1 stays. Blanks around a number are accepted
    // here, unlike in ParseHttpExpire.
    const Case cases[] = {
        {"HTTP_Expire", "0", 60},       {"HTTP_Expire", "-5", 60},
        {"HTTP_Expire", "1000", 60},    {"HTTP_Expire", "sixty", 60},
        {"HTTP_Expire", "1", 1},        {"HTTP_Expire", "999", 999},
        {"HTTP_Expire", " 45 ", 45},    {"HTTP_Expire", "99999999999", 60},
        {"Parallel_Sites", "0", 1},     {"Parallel_Sites", "-3", 1},
        {"Parallel_Sites", "101", 1},   {"Parallel_Sites", "4", 4},
        {"Parallel_Sites", "100", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        TempTree tree;
        // The lines before and after the tested one check that a rejected number stops nothing
        // else from being read.
        WriteRaw(tree / "Prefs.ini", "<SMTP_Server>before</SMTP_Server>\r\n<" + std::string(c.key) + ">" +
                                         c.value + "</" + c.key + ">\r\n<Proxy_Server>after</Proxy_Server>");
        AppCore core{DataFolder(tree.Root())};
        core.LoadINI();
        const int got =
            std::string(c.key) == "HTTP_Expire" ? core.Prefs().HTTP_Expire : core.Prefs().Parallel_Sites;
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(core.Prefs().SMTP_Server, "before");
        EXPECT_EQ(core.Prefs().Proxy_Server, "after");
    }
}

// A Prefs.ini saved by an editor with LF line ends reads like the CR LF one.
TEST(SettingsReading, LfLineEndsReadLikeCrLf) {
    // LF-only files must read the same as CR LF ones, and SaveINI writes both files back with CR
    // LF and no break after the last line.
    for (const char* end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        TempTree tree;
        const std::string e(end);
        WriteRaw(tree / "Prefs.ini", "<SMTP_Server>mail</SMTP_Server>" + e + "<SMTP_Port>587</SMTP_Port>" +
                                         e + "<HTTP_Expire>30</HTTP_Expire>" + e);
        WriteRaw(tree / "blacklist.ini", "Alpha" + e + "Beta" + e);
        AppCore core{DataFolder(tree.Root())};
        core.LoadINI();
        EXPECT_EQ(core.Prefs().SMTP_Server, "mail");
        EXPECT_EQ(core.Prefs().SMTP_Port, "587");
        EXPECT_EQ(core.Prefs().HTTP_Expire, 30);
        EXPECT_EQ(core.Blacklist(), (Lines{"Alpha", "Beta"}));
        // Written back with CR LF.
        core.SaveINI();
        EXPECT_EQ(ReadRaw(tree / "blacklist.ini"), "Alpha\r\nBeta");
        const std::string prefs = ReadRaw(tree / "Prefs.ini");
        // Counts every LF and those preceded by CR; equal counts mean no bare LF is left, and one
        // break fewer than keys means there is no trailing break.
        size_t breaks = 0, crlf = 0;
        for (size_t i = 0; i < prefs.size(); ++i) {
            if (prefs[i] != '\n') continue;
            ++breaks;
            if (i > 0 && prefs[i - 1] == '\r') ++crlf;
        }
        EXPECT_EQ(breaks, SettingKeys().size() - 1);
        EXPECT_EQ(crlf, breaks);
    }
}

// Prefs.ini holds passwords: loading tightens a file written by hand.
TEST(SettingsFile, LoadingMakesPrefsPrivate) {
    struct Case {
        unsigned before;
        unsigned after;
    };
    // Group and other permissions are removed down to 0600, while a read-only 0400 file is not
    // given owner write.
    for (const Case c :
         {Case{0644, 0600}, Case{0666, 0600}, Case{0640, 0600}, Case{0600, 0600}, Case{0400, 0400}}) {
        SCOPED_TRACE(c.before);
        TempTree tree;
        WriteRaw(tree / "Prefs.ini", "<SMTP_Password>secret</SMTP_Password>");
        ASSERT_EQ(::chmod((tree / "Prefs.ini").c_str(), c.before), 0);
        AppCore core{DataFolder(tree.Root())};
        core.LoadINI();
        EXPECT_EQ(core.Prefs().SMTP_Password, "secret");
        struct stat st {};
        ASSERT_EQ(::stat((tree / "Prefs.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
    }
}

} // namespace
} // namespace quillon
