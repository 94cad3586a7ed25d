// Field encodings of the request composer: check-box options, form bodies,
// multipart values and the upload file rule.
#include "engine/RequestEncoding.h"

#include "core/text/FileIO.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace quillon {
namespace {

// Entry i of names pairs with entry i of values, the way every function tested here takes its
// fields.
struct Fields {
    FieldList names, values;
};

// A name holding a '+' is split at its first '+' when its value is "on" in any letter case, so
// "lang+C++" gives name "lang" and value "C++". Any other value drops the pair. Names without '+'
// pass unchanged, even when their value holds one.
TEST(RequestEncodingTest, CheckBoxRule) {
    struct Case {
        Fields in, out;
    } cases[] = {
        {{{"os+Windows"}, {"on"}}, {{"os"}, {"Windows"}}},
        {{{"os+Windows"}, {"ON"}}, {{"os"}, {"Windows"}}},
        {{{"os+Windows"}, {"off"}}, {{}, {}}},
        {{{"os+Windows"}, {""}}, {{}, {}}},
        {{{"lang+C++", "plain"}, {"on", "x+y"}}, {{"lang", "plain"}, {"C++", "x+y"}}},
        {{{"+opt"}, {"On"}}, {{""}, {"opt"}}},
        {{{"a", "b+1", "c"}, {"1", "no", "3"}}, {{"a", "c"}, {"1", "3"}}},
    };
    for (const Case& c : cases) {
        // Work on a copy so the expected lists in the case stay untouched.
        Fields f = c.in;
        ApplyCheckBoxRule(f.names, f.values);
        EXPECT_EQ(f.names, c.out.names);
        EXPECT_EQ(f.values, c.out.values);
        // A second pass changes nothing more.
        ApplyCheckBoxRule(f.names, f.values);
        EXPECT_EQ(f.names, c.out.names);
        EXPECT_EQ(f.values, c.out.values);
    }
}

// Pairs join as name=value with '&' in order, and reserved bytes become uppercase %XX. A space in
// a name is always '+'. In a value a space is '+' when prb is false and %20 when it is true, and
// with prb true "~" becomes %7E.
TEST(RequestEncodingTest, FormBodies) {
    struct Case {
        Fields fields;
        bool prb;
        std::string body;
    } cases[] = {
        {{{}, {}}, false, ""},
        {{{"a"}, {"1"}}, false, "a=1"},
        {{{"the name", "v"}, {"x y", "a+b/c=d&e"}}, false, "the+name=x+y&v=a%2Bb%2Fc%3Dd%26e"},
        {{{"the name", "v"}, {"x y", "~%"}}, true, "the+name=x%20y&v=%7E%25"},
        {{{"", "k"}, {"val", ""}}, false, "=val&k="},
        {{{"e"}, {"\xE9\x01"}}, false, "e=%E9%01"},
    };
    // Streaming the expected body names the failing case.
    for (const Case& c : cases) EXPECT_EQ(FormBody(c.fields.names, c.fields.values, c.prb), c.body) << c.body;
}

// Only pairs with both name and value empty go. A pair with just one side empty stays, in its
// place.
TEST(RequestEncodingTest, EmptyFieldsAreDropped) {
    FieldList names = {"", "", "a", ""};
    FieldList values = {"", "v", "", ""};
    DropEmptyFields(names, values);
    EXPECT_EQ(names, (FieldList{"", "a"}));
    EXPECT_EQ(values, (FieldList{"v", ""}));
}

class UploadFilesTest : public ::testing::Test {
protected:
    quillon::test::TempTree tree_; // removed with the fixture
    // Each test gets a fresh tree with a "sub" folder, so the paths through "sub/.." below
    // resolve.
    void SetUp() override {
        dir = tree_.Root();
        std::filesystem::create_directories(dir / "sub");
        own = dir / "setup.exe";
        other = dir / "private.txt";
        // The length is given explicitly because the bytes hold a null, which would otherwise end
        // the string. Checks on these bytes then prove reads are byte-exact.
        SaveFileString(own, std::string("MZ\0\r\n\xFF", 6));
        SaveFileString(other, "secret");
    }
    std::filesystem::path dir, own, other;
};

// The two markers count only in exact lower case. A value equal to a listed path is a file even
// when nothing exists there. The Windows-style path is also expected as a file although it is not
// listed.
TEST_F(UploadFilesTest, PartKinds) {
    const std::vector<std::filesystem::path> allowed = {own, dir / "gone.pad"};
    struct Case {
        std::string value;
        PartKind kind;
    } cases[] = {
        {"-empty text-", PartKind::EmptyFile},
        {"-empty binary-", PartKind::EmptyFile},
        {"C:\\Program Files\\tool.exe", PartKind::File},
        {own.string(), PartKind::File},
        {(dir / "gone.pad").string(), PartKind::File}, // allowed though missing
        // Other paths are text, whether they exist or not.
        {other.string(), PartKind::Text},
        {(dir / "nothing-here").string(), PartKind::Text},
        {"/", PartKind::Text},
        {"/tmp", PartKind::Text},
        {"/etc/hostname", PartKind::Text},
        {"plain text", PartKind::Text},
        {"", PartKind::Text},
        {"-EMPTY TEXT-", PartKind::Text},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyPartValue(c.value, allowed), c.kind) << c.value;
}

// Matching goes by the resolved file, not by spelling: "sub/.." reaches the allowed file, while a
// link with an allowed-looking name reaches a private one and is refused.
TEST_F(UploadFilesTest, OnlyTheAllowedFilesAreRead) {
    auto reader = AllowedFilesReader({own});
    EXPECT_EQ(reader(own.string()), std::optional<std::string>(std::string("MZ\0\r\n\xFF", 6)));
    // The same file by another spelling of its path.
    EXPECT_EQ(reader((dir / "sub" / ".." / "setup.exe").string()), reader(own.string()));
    EXPECT_EQ(reader(other.string()), std::nullopt);
    EXPECT_EQ(reader("/etc/passwd"), std::nullopt);
    EXPECT_EQ(reader((dir / "sub" / ".." / "private.txt").string()), std::nullopt);
    // A link to a private file is not the allowed file.
    std::filesystem::create_symlink(other, dir / "link.exe");
    EXPECT_EQ(reader((dir / "link.exe").string()), std::nullopt);
    // Larger than the limit: nothing.
    EXPECT_EQ(AllowedFilesReader({own}, 5)(own.string()), std::nullopt);
    EXPECT_EQ(AllowedFilesReader({})(own.string()), std::nullopt);
}

TEST_F(UploadFilesTest, MultipartLayout) {
    const std::string d = "-----------------------------010203040506789";
    // The boundary parameter is d without its first two dashes, since each delimiter in the body
    // is d itself.
    EXPECT_EQ(MultipartContentType(d),
              "multipart/form-data; boundary=---------------------------010203040506789");
    FieldList names = {"title", "file", "pad", "stolen"};
    FieldList values = {"My Tool", own.string(), "-empty text-", other.string()};
    // The body opens with CRLF before the first delimiter. A file part adds filename and an
    // octet-stream type before its raw bytes, and the marker gives an empty filename and no bytes.
    // An unlisted path is sent as plain text, and "--" CRLF closes the body.
    const std::string body = MultipartBody(names, values, d, {own}, AllowedFilesReader({own}));
    const std::string expected = "\r\n" + d +
                                 "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nMy Tool"
                                 "\r\n" +
                                 d + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                                 own.string() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                                 std::string("MZ\0\r\n\xFF", 6) + "\r\n" + d +
                                 "\r\nContent-Disposition: form-data; name=\"pad\"; filename=\"\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n"
                                 "\r\n" +
                                 d + "\r\nContent-Disposition: form-data; name=\"stolen\"\r\n\r\n" +
                                 other.string() + "\r\n" + d + "--\r\n";
    EXPECT_EQ(body, expected);
}

} // namespace
} // namespace quillon
