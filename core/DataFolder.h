#pragma once
// The data folder: where every file of the program lives. It is found once
// at start (see Resolve) and every data path is a name relative to it,
// looked up without regard to letter case.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

// Everything the search for the data folder looks at, gathered up front so
// that the search itself depends on nothing else.
struct DataFolderSources {
    std::string homeArg;                 // --home DIR on the command line
    std::string envHome;                 // QUILLON_HOME
    std::filesystem::path exeDir;        // folder of the running program file
    std::string xdgDataHome;             // XDG_DATA_HOME
    std::string userHome;                // HOME (or the password database)
    std::filesystem::path defaultsDir;   // installed defaults to seed from

    // Fills every member from the process: environment, /proc/self/exe and
    // QUILLON_DEFAULTS (else <exe dir>/../share/quillon/defaults).
    static DataFolderSources FromEnvironment(const std::string& homeArg = {});
};

class DataFolder {
public:
    // Relative names of the fixed files and folders ('/'-separated).
    static constexpr std::string_view kProducts = "Products/";
    static constexpr std::string_view kSubmits = "Submits/";
    static constexpr std::string_view kSites = "Sites/";
    static constexpr std::string_view kOsList = "resources/os.txt";
    static constexpr std::string_view kLanguageList = "resources/language.txt";
    static constexpr std::string_view kPrefs = "Prefs.ini";
    static constexpr std::string_view kBlacklist = "blacklist.ini";
    static constexpr std::string_view kStates = "states.dat";
    static constexpr std::string_view kSound = "sound.wav";
    static constexpr std::string_view kHelp = "quillon.hlp";
    static constexpr std::string_view kLastRun = "lastrun.dat";
    // Prefix of instance temporary folders.
    static constexpr std::string_view kTempPrefix = "Temp";

    // Uses root as it is: no creation, no seeding. root is made absolute.
    explicit DataFolder(std::filesystem::path root);

    // The search, first match wins:
    //  1. homeArg, then envHome: an explicitly named folder; created and
    //     seeded from the defaults when missing or empty;
    //  2. exeDir, when it holds Prefs.ini or a Sites folder (portable use);
    //  3. xdgDataHome/quillon (xdgDataHome must be absolute, else
    //     userHome/.local/share is used); created and seeded when missing
    //     or empty.
    // Seeding copies the defaults' files that do not exist yet and never
    // replaces a file. Throws IoError when the folder cannot be created.
    static DataFolder Resolve(const DataFolderSources& sources);
    // Resolve(DataFolderSources::FromEnvironment(homeArg)).
    static DataFolder Locate(const std::string& homeArg = {});

    // Copies every regular file under defaults to the same relative place
    // under folder unless something of that name (any letter case) exists
    // there already. Symbolic links in defaults are not followed. Returns the
    // number of files copied; throws IoError when a copy fails.
    static int Seed(const std::filesystem::path& folder,
                    const std::filesystem::path& defaults);

    const std::filesystem::path& Root() const { return root_; }
    // The folder path with a trailing '/', the prefix of every data path.
    std::string PathText() const;
    // root / relative, each existing component matched without regard to
    // letter case. A trailing '/' in relative is ignored.
    std::filesystem::path Path(std::string_view relative) const;
    bool Exists(std::string_view relative) const;

private:
    std::filesystem::path root_;
};

} // namespace quillon
