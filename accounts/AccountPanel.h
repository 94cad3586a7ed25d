#pragma once
// The Accounts tab: the selected row shown in the "Site" panel, typing into
// its two fields, "Apply", the next/previous buttons, the account dialog,
// "Clear All" and the tick operations of password retrieval.
#include <functional>
#include <string>
#include <string_view>

namespace quillon {

class AccountStore;
struct AccountRow;

class AccountPanel {
public:
    static constexpr std::string_view kTabTitle = "Accounts";
    // Columns of the account list, in order.
    static constexpr std::string_view kColumnSiteName = "Site Name";
    static constexpr std::string_view kColumnLogin = "Login";
    static constexpr std::string_view kColumnPassword = "Password";
    static constexpr std::string_view kColumnLoginIs = "Login is";
    static constexpr std::string_view kColumnRequested = "Requested";
    static constexpr std::string_view kColumnUnique = "Unique";
    // The defaults group.
    static constexpr std::string_view kDefaultsGroup = "Default Login && Password";
    static constexpr std::string_view kDefaultLoginLabel = "Default login:";
    static constexpr std::string_view kDefaultEMailLoginLabel = "Default E-mail login:";
    static constexpr std::string_view kDefaultPasswordLabel = "Default password:";
    // The "Site" panel and its buttons.
    static constexpr std::string_view kSitePanel = "Site";
    static constexpr std::string_view kLoginLabel = "Login:";
    static constexpr std::string_view kEMailLabel = "E-Mail:";
    static constexpr std::string_view kPasswordLabel = "Password:";
    static constexpr std::string_view kApply = "Apply";
    static constexpr std::string_view kNextSite = "&Next Site";
    static constexpr std::string_view kPrevSite = "&Prev. Site";
    static constexpr std::string_view kEditSelected = "Edit Selected";
    static constexpr std::string_view kDialogTitle = "Enter Site Login and Password";
    static constexpr std::string_view kClearAll = "Clear All";
    static constexpr std::string_view kClearAllQuestion = "Are you sure you want to clear all passwords?";
    static constexpr std::string_view kSelectAll = "Select All";
    static constexpr std::string_view kDeselectAll = "&Deselect All";
    static constexpr std::string_view kSelectUndefined = "Select all &undefined";

    explicit AccountPanel(AccountStore& store);

    // Saves the product (accounts included); called by "Apply" and by "OK"
    // of the account dialog.
    std::function<void()> saveProduct;

    // Showing the tab: the first row is selected and shown.
    void Show();
    // Selects a row and shows it in the panel; out-of-range rows do nothing.
    void Select(int row);
    int Selected() const { return selected_; }
    // The panel: its title (the site name) and the two fields.
    const std::string& Title() const { return title_; }
    const std::string& LoginField() const { return login_; }
    const std::string& PasswordField() const { return password_; }
    // "E-Mail:" for a row whose "Login is" column is "E-MAIL", else "Login:".
    static std::string_view LoginLabelFor(const AccountRow& row);
    std::string_view LoginLabel() const;

    // Typing in a field writes the text at once into the row named like the
    // panel's title and sets the dirty flag.
    void TypeLogin(std::string_view text);
    void TypePassword(std::string_view text);
    // "Apply": both fields into the row, dirty flag, product saved.
    void Apply();
    // "&Next Site" / "&Prev. Site": nothing at the last / first row.
    void NextSite();
    void PrevSite();

    // The account dialog for the selected row ("Edit Selected" or a double
    // click): OK writes both values, sets the dirty flag and saves.
    void DialogOk(std::string_view login, std::string_view password);

    // "Clear All" answered with Yes: Login and Password of every row are
    // emptied (saved with the next save).
    void ClearAll();
    // Clears the two fields and the title (with the product record).
    void ClearFields();

    // The tick boxes, shown while password retrieval is set up.
    bool ticksShown = false;
    void SelectAll();
    void DeselectAll();
    // Ticks every row whose Login or Password is empty.
    void SelectUndefined();
    // A row drawn in grey: tick boxes shown and no lost-password form.
    bool Greyed(int row) const;

private:
    AccountRow* TitleRow();

    AccountStore& store_;
    int selected_ = -1;
    std::string title_;
    std::string login_;
    std::string password_;
};

} // namespace quillon
