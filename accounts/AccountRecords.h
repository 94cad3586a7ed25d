#pragma once
// The plain records of the account store: one row of the account list, a
// stray account kept from the company account file, the product's three
// defaults and the account values a run substitutes for one site.
#include <string>
#include <string_view>

namespace quillon {

// One site that needs an account. The six shown columns come first.
struct AccountRow {
    static constexpr std::string_view kLoginIsLogin = "LOGIN";
    static constexpr std::string_view kLoginIsEMail = "E-MAIL";
    static constexpr std::string_view kUniqueYes = "YES";

    std::string siteName;
    std::string login;
    std::string password;
    std::string loginIs; // kLoginIsLogin or kLoginIsEMail
    std::string requested; // "dd-mmm-yy" of the last successful retrieval
    std::string unique; // kUniqueYes or empty

    bool canRequest = false; // the site offers a lost-password form
    bool ticked = false; // chosen for password retrieval

    bool operator==(const AccountRow&) const = default;
};

// An entry of the company account file whose site has no row.
struct Passwordo {
    std::string siteName;
    std::string login;
    std::string password;

    bool operator==(const Passwordo&) const = default;
};

// The product's default login, e-mail login and password.
struct AccountDefaults {
    std::string login;
    std::string emailLogin;
    std::string password;

    bool operator==(const AccountDefaults&) const = default;
};

// |SiteLogin|, |SiteEMailLogin| and |SitePassword| for one site.
struct SiteAccount {
    std::string login;
    std::string emailLogin;
    std::string password;

    bool operator==(const SiteAccount&) const = default;
};

} // namespace quillon
