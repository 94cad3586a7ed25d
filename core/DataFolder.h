#pragma once
// The data folder: where every file of the program lives. It is found once
// at start (see Resolve) and every data path is a name relative to it,
// looked up without regard to letter case.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Everything the search for the data folder looks at, gathered up front so
// that the search itself depends on nothing else.
struct DataFolderSources {
    std::string homeArg; // --home DIR on the command line
    std::string envHome; // QUILLON_HOME
    std::filesystem::path exeDir; // folder of the running program file
    std::string xdgDataHome; // XDG_DATA_HOME
    std::string userHome; // HOME (or the password database)
    std::filesystem::path defaultsDir; // installed defaults to seed from
    std::filesystem::path demoDir; // the simulated demo sites (--demo)
    bool demo = false; // --demo: a folder with the demo sites

    // Fills every member from the process: environment, /proc/self/exe,
    // QUILLON_DEFAULTS (else <exe dir>/../share/quillon/defaults) and
    // QUILLON_DEMO (else <exe dir>/../share/quillon/demo).
    static DataFolderSources FromEnvironment(const std::string& homeArg = {}, bool demo = false);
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
    static constexpr std::string_view kPadClassList = "resources/padclass.txt";
    static constexpr std::string_view kEngineConfig = "engine.ini";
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
    // With demo set, step 2 is skipped and step 3 names quillon-demo, so the
    // user's own folder never receives the simulated sites; the chosen
    // folder then also gets the demo's files it lacks (Seed from demoDir).
    // Seeding copies the defaults' files that do not exist yet and never
    // replaces a file. Whichever folder is chosen, the required files it
    // lacks are then copied from the defaults (RestoreRequired); those
    // still missing are kept in Missing(). Throws IoError when the folder
    // cannot be created.
    static DataFolder Resolve(const DataFolderSources& sources);
    // Resolve(DataFolderSources::FromEnvironment(homeArg, demo)).
    static DataFolder Locate(const std::string& homeArg = {}, bool demo = false);

    // Copies every regular file under defaults to the same relative place
    // under folder unless something of that name (any letter case) exists
    // there already. Symbolic links in defaults are not followed. Returns the
    // number of files copied; throws IoError when a copy fails.
    static int Seed(const std::filesystem::path& folder, const std::filesystem::path& defaults);

    // The files a data folder needs besides its catalogue and site
    // database: the resource lists, states.dat and engine.ini.
    static std::span<const std::string_view> RequiredFiles();
    // Copies every required file that folder lacks (under any letter case)
    // from defaults, never replacing a file; gives the names still missing
    // afterwards (all that were missing when defaults holds none of them,
    // or when the folder cannot take a copy).
    static std::vector<std::string> RestoreRequired(const std::filesystem::path& folder,
                                                    const std::filesystem::path& defaults);

    // The required files that were missing and could not be restored when
    // the folder was chosen by Resolve.
    const std::vector<std::string>& Missing() const { return missing_; }
    // What to tell the user about Missing(); empty when nothing is missing.
    std::string MissingMessage() const;
    // What to tell the user when the folder holds no site database: how to
    // get one (the update, packages copied in, or --demo).
    static std::string NoSitesMessage(const std::filesystem::path& sitesFolder);

    const std::filesystem::path& Root() const { return root_; }
    // The folder path with a trailing '/', the prefix of every data path.
    std::string PathText() const;
    // root / relative, each existing component matched without regard to
    // letter case. A trailing '/' in relative is ignored.
    std::filesystem::path Path(std::string_view relative) const;
    bool Exists(std::string_view relative) const;

private:
    std::filesystem::path root_;
    std::vector<std::string> missing_;
};

} // namespace quillon
