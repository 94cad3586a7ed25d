/*
 * Reads the tagged lines of engine.ini into an EngineConfig. Load takes the file's lines, and
 * FromLines matches each line against a table of opening tags, each bound to the field it fills.
 * Number_Pair lines are tested first and appended rather than overwritten. ApplyOrderHosts later
 * copies the four order hosts into SnapshotOptions.
 */
#include "engine/EngineConfig.h"

#include "catalogue/RunSnapshot.h"
#include "core/text/FileIO.h"

namespace quillon {

namespace {

// The closing '>' keeps "<Domain_Site_F>" from occurring in a "<Domain_Site_F_Mail_IDs>" line, so
// the site key and the mail keys cannot catch each other's lines.
std::string OpeningTag(std::string_view name) {
    std::string tag = "<";
    tag += name;
    tag += '>';
    return tag;
}

// Only a non-empty run of '0' to '9' passes, so "", " 12" and "-3" all fail.
bool IsDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

EngineConfig EngineConfig::Load(const DataFolder& folder) {
    return FromLines(LoadLines(folder.Path(kFileName)));
}

EngineConfig EngineConfig::FromLines(const Lines& lines) {
    EngineConfig c;
    struct Key {
        std::string tag;
        std::string* value;
    };
    std::vector<Key> keys{
        {OpeningTag(kRegNowOrderHost), &c.regNowOrderHost},
        {OpeningTag(kRegSoftOrderHost), &c.regSoftOrderHost},
        {OpeningTag(kESellerateOrderHost), &c.eSellerateOrderHost},
        {OpeningTag(kShareItOrderHost), &c.shareItOrderHost},
        {OpeningTag(kTermsText), &c.termsText},
        {OpeningTag(kMailWithIds), &c.mailWithIds},
        {OpeningTag(kMailWithoutIds), &c.mailWithoutIds},
        {OpeningTag(kAccountEachPageSite), &c.accountEachPageSite},
        {OpeningTag(kRequestAccountSite), &c.requestAccountSite},
    };
    // Adds Domain_Site_A for i = 0 into domainSites[0], up to Domain_Site_G for i = 6.
    for (int i = 0; i < kDomainSites; ++i) {
        std::string name(kDomainSitePrefix);
        name += static_cast<char>('A' + i);
        keys.push_back({OpeningTag(name), &c.domainSites[static_cast<size_t>(i)]});
    }
    const std::string pairTag = OpeningTag(kNumberPair);
    for (const auto& line : lines) {
        if (ContainsNoCase(line, pairTag)) {
            const std::string value = TagContent(line);
            const auto comma = value.find(',');
            if (comma == std::string::npos) continue;
            // Splits at the first comma: "12,34" gives "12" and "34", while "12,34,5" leaves
            // "34,5", which fails IsDigits, so that pair is dropped.
            std::string first = value.substr(0, comma), second = value.substr(comma + 1);
            if (IsDigits(first) && IsDigits(second)) c.numberPairs.emplace_back(first, second);
            continue;
        }
        for (const auto& key : keys) {
            if (ContainsNoCase(line, key.tag)) {
                *key.value = TagContent(line);
                break;
            }
        }
    }
    return c;
}

void EngineConfig::ApplyOrderHosts(SnapshotOptions& options) const {
    options.regNowOrderHost = regNowOrderHost;
    options.regSoftOrderHost = regSoftOrderHost;
    options.eSellerateOrderHost = eSellerateOrderHost;
    options.shareItOrderHost = shareItOrderHost;
}

} // namespace quillon
