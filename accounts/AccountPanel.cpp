/*
 * Holds the Accounts tab's view state over the rows of an AccountStore: a selected index, plus
 * copies of that row's site name, login and password. Select copies a row into these fields.
 * Typing, Apply and the dialog write back into the store's rows and set its dirty flag. Apply and
 * DialogOk then call saveProduct when it is set.
 */
#include "accounts/AccountPanel.h"

#include "accounts/AccountStore.h"

namespace quillon {

AccountPanel::AccountPanel(AccountStore& store) : store_(store) {}

void AccountPanel::Show() { Select(0); }

void AccountPanel::Select(int row) {
    const auto& rows = store_.Rows();
    // A row out of range leaves the selection and the fields unchanged, so NextSite stops at the
    // last row.
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    selected_ = row;
    const AccountRow& r = rows[static_cast<size_t>(row)];
    title_ = r.siteName;
    login_ = r.login;
    password_ = r.password;
}

std::string_view AccountPanel::LoginLabelFor(const AccountRow& row) {
    return row.loginIs == AccountRow::kLoginIsEMail ? kEMailLabel : kLoginLabel;
}

std::string_view AccountPanel::LoginLabel() const {
    const auto& rows = store_.Rows();
    if (selected_ < 0 || selected_ >= static_cast<int>(rows.size())) return kLoginLabel;
    return LoginLabelFor(rows[static_cast<size_t>(selected_)]);
}

// Finds the row by the shown site name rather than by selected_, so an index shifted by an
// inserted row does not redirect the edit. An empty title, as after ClearFields, writes nowhere.
AccountRow* AccountPanel::TitleRow() {
    if (title_.empty()) return nullptr;
    return store_.FindRow(title_);
}

void AccountPanel::TypeLogin(std::string_view text) {
    login_ = text;
    if (AccountRow* row = TitleRow()) {
        row->login = login_;
        store_.dirty = true;
    }
}

void AccountPanel::TypePassword(std::string_view text) {
    password_ = text;
    if (AccountRow* row = TitleRow()) {
        row->password = password_;
        store_.dirty = true;
    }
}

void AccountPanel::Apply() {
    if (AccountRow* row = TitleRow()) {
        row->login = login_;
        row->password = password_;
    }
    // The dirty flag is set even when no row matched the title.
    store_.dirty = true;
    if (saveProduct) saveProduct();
}

void AccountPanel::NextSite() { Select(selected_ + 1); }

void AccountPanel::PrevSite() {
    if (selected_ > 0) Select(selected_ - 1);
}

void AccountPanel::DialogOk(std::string_view login, std::string_view password) {
    auto& rows = store_.Rows();
    if (selected_ < 0 || selected_ >= static_cast<int>(rows.size())) return;
    AccountRow& row = rows[static_cast<size_t>(selected_)];
    row.login = login;
    row.password = password;
    login_ = row.login;
    password_ = row.password;
    store_.dirty = true;
    if (saveProduct) saveProduct();
}

void AccountPanel::ClearAll() {
    store_.ClearPasswords();
    // Selecting the same row again reloads its now empty Login and Password into the panel's
    // fields.
    if (selected_ >= 0) Select(selected_);
}

void AccountPanel::ClearFields() {
    selected_ = -1;
    title_.clear();
    login_.clear();
    password_.clear();
}

void AccountPanel::SelectAll() {
    for (auto& row : store_.Rows()) row.ticked = true;
}

void AccountPanel::DeselectAll() {
    for (auto& row : store_.Rows()) row.ticked = false;
}

void AccountPanel::SelectUndefined() {
    for (auto& row : store_.Rows())
        if (row.login.empty() || row.password.empty()) row.ticked = true;
}

bool AccountPanel::Greyed(int row) const {
    const auto& rows = store_.Rows();
    // Rows are greyed only while the tick boxes are shown; a row out of range is never greyed.
    if (!ticksShown || row < 0 || row >= static_cast<int>(rows.size())) return false;
    return !rows[static_cast<size_t>(row)].canRequest;
}

} // namespace quillon
