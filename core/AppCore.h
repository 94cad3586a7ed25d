#pragma once
// The application state fixed at start and kept until close: the data
// folder, the settings and blacklist, the instance temporary folder, the
// reference date, the local addresses, the system and language lists and
// the selection. Start-up and close are plain code here; the windows call
// them and present their progress.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/DataFolder.h"
#include "core/FolderLock.h"
#include "core/Settings.h"
#include "core/StartupHooks.h"
#include "core/StartupValues.h"
#include "core/text/TextHelpers.h"

namespace quillon {

class AppCore {
public:
    static constexpr std::string_view kProductName = "Quillon";
    static constexpr std::string_view kVersion = "1.853";
    static constexpr std::string_view kAppTitle = "Quillon 1.853";
    static constexpr int kKeywordLimit = 12;
    static constexpr std::string_view kLoadingTitle = "Loading necessary files";
    static constexpr std::string_view kFirstRunQuestion =
        "Welcome to Quillon of Norvane!\n"
        "\n"
        "This is the first execution of Quillon. It is recommended to configure "
        "program before using it, would you like to do it now?\n"
        "\n"
        "You can do it later by clicking the \"Preferences\" menu item.";

    // What the first activation of the main window leads to.
    enum class FirstActivation {
        Nothing,
        AskFirstRun,
        UpdateOnStart
    };

    explicit AppCore(DataFolder folder);
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    // The session's start, the steps without windows: title, decimal comma,
    // reference date (and the new last-run date), sound presence, system and
    // language lists, Submits folder, defaults, instance number and locked
    // temporary folder, local addresses, LoadINI or the first-run flag, and
    // the code page.
    void PrepareSession();
    // The loading sequence, reported step by step. Runs
    // only once; later calls do nothing and return false. A site whose
    // package fails to load is skipped; other hook failures are passed on.
    bool RunStartup(StartupReporter& reporter, const StartupHooks& hooks);
    // The same loading steps again, after the site database changed (the
    // site database update): every list is read afresh.
    void Reload(StartupReporter& reporter, const StartupHooks& hooks);
    // What the first activation of the main window does (the first-run
    // question or the update on start): decided once, Nothing on later calls.
    FirstActivation Activate();
    // The close sequence; every failure is swallowed.
    void Close(const CloseHooks& hooks) noexcept;

    // Reads Prefs.ini into the settings and blacklist.ini into the blacklist.
    void LoadINI();
    // Writes both files (Prefs.ini with mode 0600); throws IoError.
    void SaveINI();

    const DataFolder& Folder() const { return folder_; }
    std::string FolderPath() const { return folder_.PathText(); }
    std::filesystem::path Path(std::string_view relative) const { return folder_.Path(relative); }

    Settings& Prefs() { return settings_; }
    const Settings& Prefs() const { return settings_; }
    Lines& Blacklist() { return blacklist_; }
    const Lines& Blacklist() const { return blacklist_; }

    bool FirstRun() const { return firstRun_; }
    const std::string& InstanceNumber() const { return instanceNumber_; }
    const std::filesystem::path& TempFolder() const { return tempFolder_; }
    Clock::time_point ReferenceDate() const { return referenceDate_; }
    const Lines& LocalIPs() const { return localIPs_; }
    bool HasSound() const { return hasSound_; }
    std::filesystem::path HelpFile() const { return folder_.Path(DataFolder::kHelp); }

    Lines& OsList() { return osList_; }
    const Lines& OsList() const { return osList_; }
    Lines& LanguageList() { return languageList_; }
    const Lines& LanguageList() const { return languageList_; }

    std::string selectedCompany;
    std::string selectedProduct;

    // The window caption: the title, and " - " and the product name when a
    // product is selected.
    std::string Caption() const;

    // Draws the instance number and locks its temporary folder; a number
    // whose folder another instance holds is drawn again. Part of
    // PrepareSession, public for callers that need only this.
    void ChooseInstance();

private:
    DataFolder folder_;
    Settings settings_;
    Lines blacklist_;
    bool firstRun_ = false;
    std::string instanceNumber_;
    std::filesystem::path tempFolder_;
    FolderLock tempLock_;
    Clock::time_point referenceDate_{};
    Lines localIPs_;
    bool hasSound_ = false;
    Lines osList_;
    Lines languageList_;
    bool shown_ = false;
    bool activated_ = false;
};

} // namespace quillon
