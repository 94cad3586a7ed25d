// AppStream metainfo of a product: the id, the content, and the file as
// appstreamcli validates it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "CatalogueTestSupport.h"
#include "catalogue/AppStream.h"
#include "catalogue/PadXml.h"

namespace quillon::test {
namespace {

// appstreamcli's verdict on a metainfo text (its exit code) and its report.
int Validate(const TempHome& home, const std::string& text, std::string* report) {
    // Both files live in the temp home, and the shell redirection sends stdout and stderr into the
    // report file.
    const auto file = home / "product.metainfo.xml";
    const auto out = home / "validate.txt";
    SaveFileString(file, text);
    const std::string command =
        "appstreamcli validate --no-net '" + file.string() + "' > '" + out.string() + "' 2>&1";
    // std::system returns a wait status. WIFEXITED checks for a normal exit and WEXITSTATUS
    // extracts its code, with 0 meaning valid; any other ending gives -1.
    const int status = std::system(command.c_str());
    *report = ReadBytes(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AppStream, IdsFromTheWebAddress) {
    struct Case {
        std::string companyUrl, infoUrl, company, program, id;
    };
    // The id reverses the host of the company URL, or of the info URL when that is empty, dropping
    // www, the port, the path and case, then appends the program name. Other characters become
    // underscores, and a part starting with a digit gets an x prefix. Without a scheme the id is
    // local plus the company and program names.
    for (const Case& c : std::vector<Case>{
             {"http://www.acme-soft.example/", "", "Acme", "Quill Writer 2",
              "example.acme_soft.quill_writer_2"},
             {"https://Tools.Example.COM:8080/x?y", "", "Acme", "Quill", "com.example.tools.quill"},
             {"", "https://www.quill.example/app", "Acme", "Quill", "example.quill.quill"},
             {"www.acme.example", "", "Acme & Sons", "Quill", "local.acme_sons.quill"},
             {"http://3d.example", "", "Acme", "2Go", "example.x3d.x2go"},
         }) {
        ProductRecord r = ProductRecord(DefaultOsList(), DefaultLanguageList());
        r.Company_WebSite_URL = c.companyUrl;
        r.Application_Info_URL = c.infoUrl;
        r.Company_Name = c.company;
        r.Program_Name = c.program;
        EXPECT_EQ(AppStreamId(r), c.id) << c.companyUrl << c.infoUrl;
    }
}

TEST(AppStream, MetainfoHoldsTheProductAndValidates) {
    TempHome home;
    ProductRecord r = FullRecord();
    r.Company_Name = "Norbury & Sons";
    r.English.Char_Desc_45 = u"A small <fast> writer.";
    r.English.Char_Desc_2000 = u"First line\nstill first.\n\nSecond \u00e9 paragraph";
    const std::string text = AppStreamMetainfo(r);
    // The metainfo must parse as XML before its parts are checked.
    ASSERT_TRUE(PadXml::Parse(text));
    // The fragments cover escaping of < > and &, a summary without its final period, single
    // newlines joined by a space, blank lines starting a new paragraph, and UTF-16 text written as
    // UTF-8.
    for (const std::string& part : {
             std::string("<id>com.example.quill_writer</id>"),
             std::string("<name>Quill Writer</name>"),
             std::string("<summary>A small &lt;fast&gt; writer</summary>"),
             std::string("<p>First line still first.</p>\n    <p>Second \xC3\xA9 paragraph</p>"),
             std::string("<developer_name>Norbury &amp; Sons</developer_name>"),
             std::string("<url type=\"homepage\">") + r.Application_Info_URL + "</url>",
             std::string("<project_license>LicenseRef-proprietary</project_license>"),
             std::string("<image>") + r.Application_Screenshot_URL + "</image>",
             std::string("<release version=\"2.1\" date=\"2009-03-05\"/>"),
         })
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    std::string report;
    // The validator must exit with 0; its report and the text are printed on failure.
    EXPECT_EQ(Validate(home, text, &report), 0) << report << text;

    // Little data: no date, no screenshot, no descriptions; still valid.
    ProductRecord bare(DefaultOsList(), DefaultLanguageList());
    bare.Program_Name = "Quill";
    bare.Program_Type = "Freeware";
    const std::string small = AppStreamMetainfo(bare);
    EXPECT_EQ(small.find("<releases>"), std::string::npos);
    EXPECT_EQ(small.find("<screenshots>"), std::string::npos);
    EXPECT_NE(small.find("<project_license>LicenseRef-freeware</project_license>"), std::string::npos);
    EXPECT_EQ(Validate(home, small, &report), 0) << report << small;
}

} // namespace
} // namespace quillon::test
