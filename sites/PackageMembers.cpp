/*
 * Builds the fixed table of member kinds once and answers questions about it: which kind an
 * extension names, which record field or script page takes a kind's text, and how member file
 * names split and join. It also holds the package cipher, a chained scheme in which each stored
 * byte feeds the next step. DecipherMember and EncipherMember are inverses for plain bytes 1 to
 * 255 under the same cycling key.
 */
#include "sites/PackageMembers.h"

#include <array>

#include "core/text/TextHelpers.h"

namespace quillon {

namespace {

constexpr std::array<std::string_view, 30> kPageNames = {
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15",
    "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30"};
constexpr std::array<std::string_view, 10> kHighPageNames = {"150", "151", "152", "153", "154",
                                                             "155", "156", "157", "158", "159"};

// Page kinds leave text null and carry their number. Named kinds take the record field, the
// default page of -1 and, for cat, ca0, caa and cod, the plain flag. prb has neither, so
// MemberText gives nullptr for it.
std::vector<MemberKind> BuildKinds() {
    using S = SitesR;
    std::vector<MemberKind> kinds;
    kinds.push_back({"sub", nullptr, 0, false});
    for (int i = 0; i < 30; ++i)
        kinds.push_back({kPageNames[static_cast<std::size_t>(i)], nullptr, i + 1, false});
    kinds.push_back({"98", nullptr, 98, false});
    kinds.push_back({"99", nullptr, 99, false});
    for (int i = 0; i < 10; ++i)
        kinds.push_back({kHighPageNames[static_cast<std::size_t>(i)], nullptr, 150 + i, false});
    kinds.push_back({"zam", &S::Zam});
    kinds.push_back({"sss", &S::Sss});
    kinds.push_back({"cod", &S::Cod, -1, true});
    kinds.push_back({"aff", &S::Aff});
    kinds.push_back({"ref", &S::Ref});
    kinds.push_back({"cat", &S::Cat, -1, true});
    kinds.push_back({"ca0", &S::Ca0, -1, true});
    kinds.push_back({"caa", &S::Caa, -1, true});
    kinds.push_back({"exb", &S::Exb});
    kinds.push_back({"are", &S::Are});
    kinds.push_back({"scr", &S::Scr});
    kinds.push_back({"os", &S::Os});
    kinds.push_back({"typ", &S::Typ});
    kinds.push_back({"ins", &S::Ins});
    kinds.push_back({"cou", &S::Cou});
    kinds.push_back({"rel", &S::Rel});
    kinds.push_back({"sta", &S::Sta});
    kinds.push_back({"err", &S::Err});
    kinds.push_back({"lng", &S::Lng});
    kinds.push_back({"prb", nullptr});
    kinds.push_back({"exp", &S::Exp});
    kinds.push_back({"val", &S::Val});
    kinds.push_back({"siz", &S::Siz});
    kinds.push_back({"mon", &S::Mon});
    kinds.push_back({"lan", &S::Lan});
    kinds.push_back({"bet", &S::Bet});
    return kinds;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

SitesR::SitesR() = default;

void SitesR::ClearPackage() {
    Pages.clear();
    // Every kind with a text pointer clears its field; page kinds are covered by Pages.clear()
    // above.
    for (const MemberKind& kind : MemberKinds())
        if (kind.text) (this->*kind.text).clear();
    HasPrb = false;
    PackageLoaded = false;
    PackageProblems.clear();
}

const std::vector<MemberKind>& MemberKinds() {
    // Built on the first call and shared after that, in the loader's order.
    static const std::vector<MemberKind> kinds = BuildKinds();
    return kinds;
}

std::optional<MemberKind> FindMemberKind(std::string_view ext) {
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    if (AllDigits(ext)) {
        // Leading zeros are allowed; anything beyond the page range is no kind.
        std::size_t first = ext.find_first_not_of('0');
        // An all-zero extension such as "000" is read as page 0, the sub kind, and "007" gives
        // page 7. More than three significant digits are refused before the sum, so the sum cannot
        // overflow.
        std::string_view digits = first == std::string_view::npos ? std::string_view("0") : ext.substr(first);
        if (digits.size() > 3) return std::nullopt;
        int page = 0;
        for (char c : digits) page = page * 10 + (c - '0');
        if (page >= SitesR::kPageCount) return std::nullopt;
        for (const MemberKind& kind : MemberKinds())
            if (kind.page == page) return kind;
        // A page within range but not in the list, such as 40, gets an unnamed kind whose empty
        // ext marks it as outside the loader's list.
        return MemberKind{{}, nullptr, page, false};
    }
    const std::string lower = LowerCase(ext);
    for (const MemberKind& kind : MemberKinds())
        if (kind.page < 0 && kind.ext == lower) return kind;
    // sub carries page 0, so the page < 0 loop above skips it and it is matched here.
    if (lower == "sub") return MemberKinds().front();
    return std::nullopt;
}

bool IsPlainMemberExt(std::string_view ext) {
    auto kind = FindMemberKind(ext);
    return kind && kind->plain;
}

std::string* MemberText(SitesR& site, const MemberKind& kind) {
    if (kind.page >= 0 && kind.page < SitesR::kPageCount)
        return &site.Pages[static_cast<std::size_t>(kind.page)];
    if (kind.text) return &(site.*kind.text);
    return nullptr;
}

const std::string* MemberText(const SitesR& site, const MemberKind& kind) {
    if (kind.page >= 0 && kind.page < SitesR::kPageCount)
        return &site.Pages[static_cast<std::size_t>(kind.page)];
    if (kind.text) return &(site.*kind.text);
    return nullptr;
}

std::string MemberFileName(std::string_view siteName, std::string_view ext) {
    std::string name(siteName);
    name += '.';
    name += ext;
    return name;
}

bool SplitMemberFileName(std::string_view memberFile, std::string& siteName, std::string& ext) {
    std::size_t slash = memberFile.find_last_of("/\\");
    if (slash != std::string_view::npos) memberFile.remove_prefix(slash + 1);
    // The split is at the last dot, so "my.site.7" gives site "my.site" and ext "7".
    std::size_t dot = memberFile.rfind('.');
    if (dot == std::string_view::npos) return false;
    siteName.assign(memberFile.substr(0, dot));
    ext.assign(memberFile.substr(dot + 1));
    return true;
}

std::string EffectivePackageKey(std::string_view packageKey, std::string_view defaultKey) {
    if (!packageKey.empty()) return std::string(packageKey);
    if (!defaultKey.empty()) return std::string(defaultKey);
    return std::string(kBuiltInDefaultKey);
}

std::string DecipherMember(std::string_view stored, std::string_view key) {
    if (key.empty()) key = kBuiltInDefaultKey;
    if (stored.size() < 2) return {};
    std::string plain;
    plain.resize(stored.size() - 1);
    // Each step uses the previous stored byte, not the plain one (prev = b ends the loop). E.g.
    // prev 10 with b XOR key 30 gives 20; prev 10 with 5 gives 5 + 255 - 10 = 250.
    unsigned prev = static_cast<unsigned char>(stored[0]);
    std::size_t k = 0;
    for (std::size_t i = 1; i < stored.size(); ++i) {
        const unsigned b = static_cast<unsigned char>(stored[i]);
        const unsigned c = b ^ static_cast<unsigned char>(key[k]);
        if (++k == key.size()) k = 0;
        const unsigned p = prev < c ? c - prev : c + 255 - prev;
        plain[i - 1] = static_cast<char>(static_cast<unsigned char>(p));
        prev = b;
    }
    return plain;
}

std::optional<std::string> EncipherMember(std::string_view plain, std::string_view key,
                                          unsigned char firstByte) {
    if (key.empty()) key = kBuiltInDefaultKey;
    std::string stored;
    stored.reserve(plain.size() + 1);
    stored.push_back(static_cast<char>(firstByte));
    unsigned prev = firstByte;
    std::size_t k = 0;
    for (char ch : plain) {
        const unsigned p = static_cast<unsigned char>(ch);
        // A zero would make c equal to prev, which DecipherMember turns back into 255, not 0, so
        // such text could not round-trip.
        if (p == 0) return std::nullopt;
        // Addition wrapping within 1 to 255, the inverse of the subtraction in DecipherMember:
        // prev 10 with plain 250 gives 260 - 255 = 5.
        const unsigned c = prev + p <= 255 ? prev + p : prev + p - 255;
        const unsigned b = c ^ static_cast<unsigned char>(key[k]);
        if (++k == key.size()) k = 0;
        stored.push_back(static_cast<char>(static_cast<unsigned char>(b)));
        prev = b;
    }
    return stored;
}

} // namespace quillon
