/*
 * Table-driven tests for the product field checks: text rules that may correct the text in place,
 * choices that must be made, description limits with their remaining-length counters, affiliate
 * support derived from identifiers, back-link code selection, file-chooser filters, tab-leave
 * decisions and the FlashingList of fields in error. Text rules run through a parameterized suite.
 * Each row goes through both ExamineText, which may rewrite its argument, and ExamineTextOnly,
 * which must give the same message without changing anything. The other checks are free functions
 * that return an error string, empty when the value passes, or a small struct of flags.
 * FlashingList tests depend on the order of calls, since entries and page icons carry state from
 * one call to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/FlashingList.h"
#include "catalogue/ProductChecks.h"
#include "catalogue/ProductRecord.h"

namespace quillon {
namespace {

// One row of the text-rule table. An empty error means the rule passes, and corrected equals input
// wherever the rule makes no correction.
struct TextCase {
    FieldRule rule;
    std::string input;
    std::string error; // expected error text, empty = passes
    std::string corrected; // expected text after ExamineText
};

// Lets gtest print a failing parameter as the rule's number and its input, since FieldRule is
// printed through an int cast.
std::ostream& operator<<(std::ostream& os, const TextCase& c) {
    return os << static_cast<int>(c.rule) << " '" << c.input << "'";
}

// Most URL fields accept only http or https. The download fields also accept ftp and so have their
// own message.
const std::string kUrlHttp = "A URL must begin with http:// or https://";
const std::string kUrlHttpFtp = "A URL must begin with http://, https:// or ftp://";
const std::string kRequired = "A required field can not be empty.";
const std::string kDownload =
    "A downloadable file must be in ZIP, EXE, MSI, DMG, SIT, TAR, JAR or TGZ format.";
const std::string kMail = "Incorrect E-Mail format";

const std::vector<TextCase> kTextCases = {
    {FieldRule::Version, "", "Product version must be entered.", ""},
    {FieldRule::Version, "2.1", "", "2.1"},
    {FieldRule::Version, "v2.1", "A version must be entered without the leading \"v\".", "v2.1"},
    {FieldRule::Version, "V2", "", "V2"},
    {FieldRule::PriceDollars, "19,95", "", "19.95"},
    {FieldRule::PriceDollars, "1,000,5", "", "1.000.5"},
    {FieldRule::PriceDollars, "", "", ""},
    {FieldRule::PriceDollars, "$19",
     "A numeric value must be entered into the price field without the dollar sign ($).", "$19"},
    {FieldRule::PriceOther, "19,95",
     "A numeric value must be entered into the price field without the currency.", "19,95"},
    {FieldRule::PriceOther, "10.5", "", "10.5"},
    {FieldRule::FileSize, "1,234 KB", "", "1234"},
    {FieldRule::FileSize, "12345", "", "12345"},
    {FieldRule::FileSize, "KB", "The field must not be empty.", ""},
    {FieldRule::FileSize, "", "The field must not be empty.", ""},
    {FieldRule::CompanyUrl, "", "A Company URL must be entered.", ""},
    {FieldRule::CompanyUrl, "www.acme.com", kUrlHttp, "www.acme.com"},
    {FieldRule::CompanyUrl, "HTTP://acme.com", "", "HTTP://acme.com"},
    {FieldRule::GeneralEmail, "", "General E-Mail must be entered.", ""},
    {FieldRule::SupportEmail, "", "Support E-Mail must be entered.", ""},
    {FieldRule::SalesEmail, "", "Sales E-Mail must be entered.", ""},
    {FieldRule::ContactEmail, "", "Contact E-Mail must be entered.", ""},
    {FieldRule::AuthorEmail, "", "Author E-Mail must be entered.", ""},
    {FieldRule::AuthorEmail, "me@acme", kMail, "me@acme"},
    {FieldRule::SalesEmail, "acme.com", kMail, "acme.com"},
    {FieldRule::GeneralEmail, "me@acme.com", "", "me@acme.com"},
    {FieldRule::InfoUrl, "", kRequired, ""},
    {FieldRule::InfoUrl, "HTTPS://acme.com/", "", "HTTPS://acme.com/"},
    {FieldRule::InfoUrl, "ftp://acme.com/", kUrlHttp, "ftp://acme.com/"},
    {FieldRule::CompanyUrl, "https://acme.com", "", "https://acme.com"},
    {FieldRule::InfoUrl, "http://acme.com/", "", "http://acme.com/"},
    {FieldRule::OrderUrl, "", "", ""},
    {FieldRule::OrderUrl, "https://acme.com/buy", "", "https://acme.com/buy"},
    {FieldRule::OrderUrl, "ftp://acme.com/buy", kUrlHttp, "ftp://acme.com/buy"},
    {FieldRule::ScreenshotUrl, "http://", "", "http://"},
    {FieldRule::ScreenshotUrl, "http://a.com/shot.JPEG", "", "http://a.com/shot.JPEG"},
    {FieldRule::SmallScreenshotUrl, "http://a.com/s.png", "", "http://a.com/s.png"},
    {FieldRule::SmallScreenshotUrl, "ftp://a.com/s.png", kUrlHttp, "ftp://a.com/s.png"},
    {FieldRule::ScreenshotUrl, "http://a.com/s.bmp", "A screenshot must be in JPG, PNG or GIF format.",
     "http://a.com/s.bmp"},
    {FieldRule::IconUrl, "HTTP://", "", "HTTP://"},
    {FieldRule::IconUrl, "https://a.com/i.png", "", "https://a.com/i.png"},
    {FieldRule::IconUrl, "https://", "", "https://"},
    {FieldRule::IconUrl, "http://a.com/i.bmp", "An icon must be in GIF, JPG or PNG format.",
     "http://a.com/i.bmp"},
    {FieldRule::ScreenshotUrl, "https://a.com/s.jpg", "", "https://a.com/s.jpg"},
    {FieldRule::IconUrl, "http://a.com/i.gif", "", "http://a.com/i.gif"},
    {FieldRule::PadUrl, "", kRequired, ""},
    {FieldRule::PadUrl, "http://a.com/pad.XML", "", "http://a.com/pad.XML"},
    {FieldRule::PadUrl, "http://a.com/pad.txt", "A PAD file is an XML file and must have .xml extention.",
     "http://a.com/pad.txt"},
    {FieldRule::PadUrl, "a.com/pad.xml", kUrlHttp, "a.com/pad.xml"},
    {FieldRule::PadUrl, "https://a.com/pad.xml", "", "https://a.com/pad.xml"},
    {FieldRule::PrimaryDownloadUrl, "", kRequired, ""},
    {FieldRule::PrimaryDownloadUrl, "http://", kDownload, "http://"},
    {FieldRule::PrimaryDownloadUrl, "http://a.com/q.tar.gz", "", "http://a.com/q.tar.gz"},
    {FieldRule::PrimaryDownloadUrl, "FTP://a.com/q.ZIP", "", "FTP://a.com/q.ZIP"},
    {FieldRule::PrimaryDownloadUrl, "https://a.com/q.zip", "", "https://a.com/q.zip"},
    {FieldRule::PrimaryDownloadUrl, "https://a.com/q.rar", kDownload, "https://a.com/q.rar"},
    {FieldRule::PrimaryDownloadUrl, "sftp://a.com/q.zip", kUrlHttpFtp, "sftp://a.com/q.zip"},
    {FieldRule::PrimaryDownloadUrl, "http://a.com/q.rar", kDownload, "http://a.com/q.rar"},
    {FieldRule::SecondaryDownloadUrl, "http://", "", "http://"},
    {FieldRule::SecondaryDownloadUrl, "https://", "", "https://"},
    {FieldRule::AdditionalDownloadUrl1, "https://a.com/q.msi", "", "https://a.com/q.msi"},
    {FieldRule::SecondaryDownloadUrl, "http://a.com/q.gz", "", "http://a.com/q.gz"},
    {FieldRule::SecondaryDownloadUrl, "a.com/q.gz", kUrlHttpFtp, "a.com/q.gz"},
    {FieldRule::AdditionalDownloadUrl1, "http://a.com/q.tar.gz", kDownload, "http://a.com/q.tar.gz"},
    {FieldRule::AdditionalDownloadUrl2, "ftp://a.com/q.dmg", "", "ftp://a.com/q.dmg"},
    {FieldRule::AdditionalDownloadUrl2, "", "", ""},
    {FieldRule::LinksPageUrl, "", "", ""},
    {FieldRule::LinksPageUrl, "https://a.com/links", "", "https://a.com/links"},
    {FieldRule::LinksPageUrl, "a.com/links", kUrlHttp, "a.com/links"},
    {FieldRule::RegNowId, "1234-5", "", "1234-5"},
    {FieldRule::RegNowId, "1234_5", "A RegNow Product ID must be entered in xxxx-x format.", "1234_5"},
    {FieldRule::RegSoftId, "12a", "A RegSoft Product ID must be entered in xxxxxxx format.", "12a"},
    {FieldRule::ShareItProductId, "1-2", "A ShareIt! Product ID must be entered in xxxxxxx format.", "1-2"},
    {FieldRule::ShareItCompanyId, "x", "A ShareIt! Company ID must be entered in xxxxx format.", "x"},
    {FieldRule::ShareItCompanyId, "", "", ""},
    {FieldRule::ESellerateCompanyId, "str123",
     "A eSellerate Company ID must be entered in STRxxxxxxxxx format.", "str123"},
    {FieldRule::ESellerateCompanyId, "STR123", "", "STR123"},
    {FieldRule::ESellerateCompanyId, "SRT123", "", "SRT123"},
    {FieldRule::ESellerateProductId, "sku1",
     "A eSellerate Product ID must be entered in SKUxxxxxxxxx format.", "sku1"},
    {FieldRule::ESellerateProductId, "SKU1", "", "SKU1"},
    {FieldRule::Commission, "", "Affiliate commission percent cannot be empty.", ""},
    {FieldRule::Commission, "3O", "Affiliate commission percent must be a numeric value.", "3O"},
    {FieldRule::Commission, "30", "", "30"},
    {FieldRule::DefaultLogin, "", "A Default login must be set.", ""},
    {FieldRule::DefaultLogin, "abcd", "A Default login must have more than 4 characters.", "abcd"},
    {FieldRule::DefaultLogin, "abcde", "", "abcde"},
    {FieldRule::DefaultLogin, "ab-cde",
     "A Default login must contain only alphabetic characters and numerals.", "ab-cde"},
    {FieldRule::DefaultLogin, "a_b_c9", "", "a_b_c9"},
    {FieldRule::DefaultPassword, "", "Default password must be set.", ""},
    {FieldRule::DefaultPassword, "12345", "A Default password must have from 6 to 10 characters.", "12345"},
    {FieldRule::DefaultPassword, "123456789012", "", "123456789012"},
};

// The fixture has no state of its own; each row of kTextCases arrives through GetParam.
class TextRuleTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextRuleTest, GivesItsErrorAndCorrection) {
    const TextCase& c = GetParam();
    // A copy is taken because ExamineText takes the text by reference and may rewrite it, while
    // the row must stay intact for the second check.
    std::string text = c.input;
    EXPECT_EQ(ExamineText(c.rule, text), c.error);
    EXPECT_EQ(text, c.corrected);
    // Without corrections the verdict is the same and the text untouched.
    EXPECT_EQ(ExamineTextOnly(c.rule, c.input), c.error);
}

// Expands kTextCases into one test per row, so each row passes or fails on its own.
INSTANTIATE_TEST_SUITE_P(Table, TextRuleTest, ::testing::ValuesIn(kTextCases));

// Placeholders that open a list, such as "Day", "Month" and "Year", count as unchosen, just as an
// empty choice does.
TEST(ChoiceRules, PlaceholdersAndEmptyChoicesFail) {
    struct Case {
        FieldRule rule;
        std::string chosen;
        std::string error;
    };
    const std::vector<Case> cases = {
        {FieldRule::ProgramType, "", "Program type must be selected."},
        {FieldRule::ProgramType, "Freeware", ""},
        {FieldRule::ReleaseStatus, "", "Release status must be selected."},
        {FieldRule::InstallSupport, "", "Install support must be selected."},
        {FieldRule::InstallSupport, "Install Only", ""},
        {FieldRule::ReleaseDay, "Day", "Release day must be selected."},
        {FieldRule::ReleaseDay, "01", ""},
        {FieldRule::ReleaseMonth, "Month", "Release month must be selected."},
        {FieldRule::ReleaseMonth, "May", ""},
        {FieldRule::ReleaseYear, "Year", "Release year must be selected."},
        {FieldRule::ReleaseYear, "", "Release year must be selected."},
        {FieldRule::ReleaseYear, "2009", ""},
        {FieldRule::PadSpecificCategory, "", "PAD File Specific Category must be selected."},
        {FieldRule::PadSpecificCategory, "Games", ""},
    };
    // The rule's number and the chosen text are streamed so a failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(ExamineChoice(c.rule, c.chosen), c.error) << static_cast<int>(c.rule) << c.chosen;
}

TEST(ChoiceRules, ConditionalChoices) {
    // A currency code is needed only when a price is given: an empty price with no currency
    // passes.
    EXPECT_EQ(ExamineCurrency("10", ""), "A currency code must be selected.");
    EXPECT_EQ(ExamineCurrency("10", "EUR"), "");
    EXPECT_EQ(ExamineCurrency("", ""), "");
    // The expiry unit is needed only when the first argument is true.
    EXPECT_EQ(ExamineExpiryUnit(true, ""),
              "You should choose what expire is based on: Days, Uses or Either/Or.");
    EXPECT_EQ(ExamineExpiryUnit(true, "Uses"), "");
    EXPECT_EQ(ExamineExpiryUnit(false, ""), "");
    // A count of zero fails with a message for the rule; any positive count passes, as the
    // two-language case shows.
    EXPECT_EQ(ExamineChosenCount(FieldRule::OperatingSystems, 0),
              "At least one operating system must be selected.");
    EXPECT_EQ(ExamineChosenCount(FieldRule::Languages, 0), "At least one language must be selected.");
    EXPECT_EQ(ExamineChosenCount(FieldRule::Languages, 2), "");
}

TEST(DescriptionRules, KeywordsAndDescriptions) {
    struct Case {
        FieldRule rule;
        std::u16string text;
        std::string error;
    };
    // The 250 and 2000 limits reject a longer text, while a 45-character description of 60 passes.
    // The 450 row shows a text of exactly the limit passes. In the last row, 125 + 125 characters
    // count as 250 because the line break is not counted.
    const std::vector<Case> cases = {
        {FieldRule::Keywords, u"", "Keywords must be entered."},
        {FieldRule::Keywords, u",", "Keywords must be separated with commas."},
        {FieldRule::Keywords, u"a b", "Keywords must be separated with commas."},
        {FieldRule::Keywords, u"a, b", ""},
        {FieldRule::Keywords, u"ключ, слово", ""},
        {FieldRule::Desc45, u"", "45 Chars Description must be entered."},
        {FieldRule::Desc45, std::u16string(60, u'x'), ""}, // only the counter shows it
        {FieldRule::Desc80, u"", "80 Chars Description must be entered."},
        {FieldRule::Desc250, u"", "250 Chars Description must be entered."},
        {FieldRule::Desc250, std::u16string(251, u'x'), "The description must not exceed 250 characters."},
        {FieldRule::Desc450, u"", "450 Chars Description must be entered."},
        {FieldRule::Desc450, std::u16string(450, u'x'), ""},
        {FieldRule::Desc2000, u"\n", ""}, // two empty lines
        {FieldRule::Desc2000, std::u16string(2001, u'x'), "The description must not exceed 2000 characters."},
        // Line breaks do not count.
        {FieldRule::Desc250, std::u16string(125, u'x') + u"\n" + std::u16string(125, u'y'), ""},
    };
    // The length is streamed so an over-limit row can be told apart from an empty one.
    for (const auto& c : cases)
        EXPECT_EQ(ExamineDescription(c.rule, c.text), c.error)
            << static_cast<int>(c.rule) << " length " << c.text.size();
}

// The counter is the limit minus the characters counted, and it can go negative: 2001 against 2000
// gives "-1".
TEST(LengthCounters, RemainingLengthPerLimit) {
    EXPECT_EQ(CounterText(FieldRule::Desc45, u""), "45");
    EXPECT_EQ(CounterText(FieldRule::Desc80, u""), "80");
    EXPECT_EQ(CounterText(FieldRule::Desc250, u""), "250");
    EXPECT_EQ(CounterText(FieldRule::Desc450, u""), "450");
    EXPECT_EQ(CounterText(FieldRule::Desc2000, u""), "2000");
    EXPECT_EQ(CounterText(FieldRule::Desc2000, std::u16string(2001, u'a')), "-1");
    // The "\r\n" and "\n" breaks are not counted. Six letters leave 450 - 6 = 444.
    EXPECT_EQ(CounterText(FieldRule::Desc450, u"ab\r\ncd\n\nef"), "444");
    // "Größe" is five UTF-16 units, so 80 - 5 = 75.
    EXPECT_EQ(CounterText(FieldRule::Desc80, u"Größe"), "75");
    EXPECT_FALSE(IsDescriptionRule(FieldRule::Keywords));
    EXPECT_TRUE(IsDescriptionRule(FieldRule::Desc45));
}

// Two rules stay out of the set that ExamineErrors checks, while other affiliate and description
// rules stay in.
TEST(ExamineErrorsSet, LeavesOutESellerateProductAndCommissions) {
    EXPECT_FALSE(ExaminedByExamineErrors(FieldRule::ESellerateProductId));
    EXPECT_FALSE(ExaminedByExamineErrors(FieldRule::Commission));
    EXPECT_TRUE(ExaminedByExamineErrors(FieldRule::ESellerateCompanyId));
    EXPECT_TRUE(ExaminedByExamineErrors(FieldRule::Keywords));
}

// The first identifier alone sets the first flag and the second sets the second. The third flag
// needs both the third and fourth identifiers, and the fourth flag needs both the fifth and sixth.
TEST(Affiliates, SupportFlagsAreDerived) {
    EXPECT_EQ(DeriveAffiliateSupport("1-2", "", "", "", "", ""),
              (AffiliateSupport{true, false, false, false}));
    EXPECT_EQ(DeriveAffiliateSupport("", "7", "", "", "", ""), (AffiliateSupport{false, true, false, false}));
    // ShareIt! needs both identifiers, and so does eSellerate.
    EXPECT_FALSE(DeriveAffiliateSupport("", "", "123", "", "", "").shareIt);
    EXPECT_TRUE(DeriveAffiliateSupport("", "", "123", "45", "", "").shareIt);
    EXPECT_FALSE(DeriveAffiliateSupport("", "", "", "", "STR1", "").eSellerate);
    EXPECT_TRUE(DeriveAffiliateSupport("", "", "", "", "STR1", "SKU1").eSellerate);

    // The record overload reads the same identifiers from the record's fields. The pair for the
    // third flag is complete, while the pair for the fourth has only its first part.
    ProductRecord r;
    r.ShareItAff = "123";
    r.ShareItCompanyAff = "45";
    r.ESellerateCompanyAff = "STR1";
    EXPECT_EQ(DeriveAffiliateSupport(r), (AffiliateSupport{false, false, true, false}));
}

TEST(Affiliates, RowMarking) {
    // The first text is the site's name and the last says whether the site requires an affiliate;
    // the columns between mark what the site supports.
    AffiliateSiteRow row{"Site", "-", "-", "-", "Supported", "Required"};
    AffiliateSupport both = DeriveAffiliateSupport("", "", "", "", "STR1", "SKU1");
    AffiliateSupport companyOnly = DeriveAffiliateSupport("", "", "", "", "STR1", "");
    EXPECT_TRUE(AffiliateRowReady(row, both));
    // A product with only the company identifier lacks the fourth flag, so the row that requires
    // an affiliate is not ready.
    EXPECT_FALSE(AffiliateRowReady(row, companyOnly));
    // RegNow is supported by the product but the site does not list it.
    EXPECT_FALSE(AffiliateRowReady(row, AffiliateSupport{true, false, false, false}));
    // Not "Required" exactly: always ready.
    AffiliateSiteRow optional{"Site", "-", "-", "-", "-", "Supported"};
    EXPECT_TRUE(AffiliateRowReady(optional, AffiliateSupport{}));
    EXPECT_TRUE(IsAffiliateSite("Required"));
    EXPECT_FALSE(IsAffiliateSite("-"));
    EXPECT_FALSE(IsAffiliateSite(""));
}

// An index of 0 means every site in list order. A positive index picks that site counting from 1,
// and any other index gives nothing.
TEST(BackLink, AllSitesShowsEveryCodeInListOrder) {
    Lines names = {"Alpha", "Beta"};
    std::vector<std::string> asked;
    auto codeOf = [&](const std::string& site) {
        asked.push_back(site);
        return "<a href=\"" + site + "\">";
    };
    EXPECT_EQ(BackLinkCodes(0, names, codeOf), (Lines{"<a href=\"Alpha\">", "<a href=\"Beta\">"}));
    EXPECT_EQ(BackLinkCodes(2, names, codeOf), (Lines{"<a href=\"Beta\">"}));
    EXPECT_TRUE(BackLinkCodes(3, names, codeOf).empty());
    EXPECT_TRUE(BackLinkCodes(-1, names, codeOf).empty());
    // The callback runs only for codes actually produced. The out-of-range and negative calls
    // never ask for a site.
    EXPECT_EQ(asked, (std::vector<std::string>{"Alpha", "Beta", "Beta"}));
    EXPECT_TRUE(IsBackLinkSite("YES"));
    EXPECT_FALSE(IsBackLinkSite(""));
}

// A filter string is read as "label|patterns" pairs, and the patterns are split on ';'.
TEST(FileChoosers, FiltersSplitIntoEntries) {
    auto shots = ParseFileFilter(kChooseScreenshotFile.filter);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[0], (FilterEntry{"JPG Screenshot (*.jpg,*.jpeg)", {"*.jp*"}}));
    EXPECT_EQ(shots[3], (FilterEntry{"All Files (*.*)", {"*.*"}}));
    auto exe = ParseFileFilter(kChooseUploadFile.filter);
    ASSERT_EQ(exe.size(), 10u);
    EXPECT_EQ(exe[3].patterns, (std::vector<std::string>{"*.dmg"}));
    EXPECT_EQ(exe[8].label, "TGZ Package (*.tgz)");
    EXPECT_EQ(ParseFileFilter("A|*.a;*.b").at(0).patterns, (std::vector<std::string>{"*.a", "*.b"}));
    // The remembered folder is the path up to and including its last '/'.
    EXPECT_EQ(RememberedFolder("/home/u/pads/q.xml"), "/home/u/pads/");
}

// One TabLeaveSituation is changed step by step, so each expectation depends on the fields set
// before it.
TEST(TabLeave, Rules) {
    TabLeaveSituation s;
    s.from = MainTab::ProductInformation;
    EXPECT_EQ(DecideTabLeave(s), (TabLeaveSteps{false, false, false, true}));
    s.from = MainTab::Accounts;
    EXPECT_EQ(DecideTabLeave(s), (TabLeaveSteps{false, false, false, true}));
    s.from = MainTab::Product;
    EXPECT_EQ(DecideTabLeave(s), (TabLeaveSteps{false, false, true, false}));
    s.from = MainTab::Sites;
    EXPECT_EQ(DecideTabLeave(s), (TabLeaveSteps{}));
    s.networkJobRunning = true;
    // A running network job refuses to leave even the Sites tab, which otherwise needs no steps.
    EXPECT_TRUE(DecideTabLeave(s).refuse);
    s.from = MainTab::Accounts;
    s.retrievalCancelShowing = true;
    // Showing the retrieval cancel sets a flag of its own, on top of the steps that leaving
    // Accounts already takes.
    EXPECT_EQ(DecideTabLeave(s), (TabLeaveSteps{false, true, false, true}));
    // Resets every field so the Submit cases do not inherit the network job or the cancel flag.
    s = {};
    s.from = MainTab::Submit;
    s.wizardInLaterStage = true;
    EXPECT_TRUE(DecideTabLeave(s).refuse);
    s.wizardInLaterStage = false;
    EXPECT_FALSE(DecideTabLeave(s).refuse);
    EXPECT_TRUE(SavesOnPageChange(true));
    EXPECT_FALSE(SavesOnPageChange(false));
}

// Calls build on each other: keys keep their first position, and hints follow the latest result.
TEST(FlashingListTest, OrderHintsAndTypingFlag) {
    FlashingList f;
    f.ApplyResult("a", "err a");
    f.ApplyResult("b", "err b");
    f.ApplyResult("a", "err a2"); // already there: stays in place, hint follows
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f.Hint("a"), "err a2");
    f.typing = true;
    f.ApplyResult("c", "err c"); // typing: hint only
    // While typing, the key gets a hint but no entry.
    EXPECT_FALSE(f.CheckIfExists("c"));
    EXPECT_EQ(f.Hint("c"), "err c");
    f.ApplyResult("a", ""); // passes: removed, later entries move up
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"b"}));
    // Passing removes the hint along with the entry.
    EXPECT_EQ(f.Hint("a"), "");
    f.typing = false;
    f.AddFlashingField("d:German");
    // Keys take the form "field:language", so one predicate can drop every entry for one language.
    f.RemoveIf([](const std::string& k) { return k.ends_with(":German"); });
    EXPECT_EQ(f.Entries(), (std::vector<std::string>{"b"}));
}

// Each Tick flips the icon of the pages it is given between Blink and Plain and returns true when
// the icon is now Blink.
TEST(FlashingListTest, TickTogglesPageIcons) {
    FlashingList f;
    f.ApplyResult("price", "x", {"Program"});
    EXPECT_TRUE(f.Tick({"Program"}));
    EXPECT_EQ(f.Icon("Program"), FlashingList::PageIcon::Blink);
    EXPECT_FALSE(f.Tick({"Program"}));
    EXPECT_EQ(f.Icon("Program"), FlashingList::PageIcon::Plain);
    EXPECT_TRUE(f.Tick({"Program"}));
    // Passing clears the icons of the field's pages.
    f.ApplyResult("price", "", {"Program"});
    EXPECT_EQ(f.Icon("Program"), FlashingList::PageIcon::None);
    EXPECT_TRUE(f.Empty());
    // A page off the list keeps its icon until cleared.
    f.Tick({"Affiliates"});
    // An empty page list touches no icon, so the earlier Blink stays until Clear.
    f.Tick({});
    EXPECT_EQ(f.Icon("Affiliates"), FlashingList::PageIcon::Blink);
    f.Clear();
    EXPECT_EQ(f.Icon("Affiliates"), FlashingList::PageIcon::None);
}

} // namespace
} // namespace quillon
