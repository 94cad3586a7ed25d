// quillon-cli loads the network, XML and ZIP libraries only for commands that
// use them: listing the sites loads none of them, validating a PAD file loads the XML
// parser and reports what it finds. The dynamic loader's own trace
// (LD_DEBUG=files) tells which libraries a run loaded.
#include <gtest/gtest.h>

#include "SubmitTestSupport.h"
#include "tests/support/TempTree.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

bool Loaded(const std::string& trace, const std::string& library) {
    return trace.find("file=" + library) != std::string::npos;
}

TEST(StartupCli, ListingTheSitesLoadsNoNetworkXmlOrZipLibrary) {
    TempTree scratch;
    const fs::path out = scratch / "list.out";
    ASSERT_EQ(RunProgram({Cli(), "--home", (scratch / "demo").string(), "--demo", "sites", "list"}, out,
                         {{"LD_DEBUG", "files"}}),
              0)
        << ReadAll(out);
    const std::string trace = ReadAll(out);
    EXPECT_NE(trace.find("FreewareHarbor\tAll\t"), std::string::npos) << trace;
    EXPECT_TRUE(Loaded(trace, "libc.so")) << trace; // the trace is there
    EXPECT_FALSE(Loaded(trace, "libcurl")) << trace;
    EXPECT_FALSE(Loaded(trace, "libxml2")) << trace;
    // The demo packages are of the plain kind, read without libzip.
    EXPECT_FALSE(Loaded(trace, "libzip")) << trace;
}

TEST(StartupCli, ValidatingAPadFileLoadsTheXmlParser) {
    TempTree scratch;
    const fs::path pad = scratch / "broken.xml";
    {
        std::ofstream file(pad, std::ios::binary);
        file << "<?xml version=\"1.0\"?>\n<XML_DIZ_INFO>\n<Company_Info>\n";
    }
    const fs::path out = scratch / "validate.out";
    RunProgram({Cli(), "--home", (scratch / "home").string(), "pad", "validate", pad.string()}, out,
               {{"LD_DEBUG", "files"}});
    const std::string trace = ReadAll(out);
    EXPECT_TRUE(Loaded(trace, "libxml2")) << trace;
    // The parser's own account of the fault, with its line.
    EXPECT_NE(trace.find("the file is not well-formed XML (line 4: Premature end of data"), std::string::npos)
        << trace;
}

} // namespace
} // namespace quillon::test
