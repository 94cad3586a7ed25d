// The resume offer of Edit product with the resume files of a real
// submission state: No deletes them, Yes keeps them for the wizard.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../sites/SitesTestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "core/DataFolder.h"
#include "engine/ResumeData.h"
#include "engine/ResumeFiles.h"

namespace quillon {
namespace {
namespace fs = std::filesystem;

// Runs once answering No and once answering Yes to the same offer.
TEST(ResumeOfferTest, EditProductOffersToResumeAndNoDeletesTheResumeFiles) {
    for (bool accept : {false, true}) {
        test::TempTree tree;
        DataFolder folder(tree.Root());
        ProductFiles files(folder);
        ProductRecord record;
        Catalogue catalogue(files, record);
        bool resumed = false;
        catalogue.resumeSubmission = [&] { resumed = true; };
        // As the application connects it.
        catalogue.deleteResumeData = [&] { ResumeFiles::DeleteResumeInfo(files.ProductFile("Resume")); };
        ASSERT_TRUE(catalogue.NewCompany("Acme, Inc.").done);
        ASSERT_TRUE(catalogue.NewProduct("Tool 2.0", "2.0").done);

        const fs::path resume = ResumeData::Folder(folder, "Acme, Inc.", "Tool 2.0");
        ResumeData state;
        // A queue alone is enough to make HasResumeData true and the offer appear.
        state.queue = {"Alpha", "Beta"};
        ResumeFiles(resume).SaveResumeInfo(state);
        ASSERT_TRUE(ResumeData::HasResumeData(resume));

        std::string question;
        // The callback records the question asked and returns the answer.
        catalogue.EditProduct([&](const std::string& q) {
            question = q;
            return accept;
        });
        EXPECT_EQ(question, Catalogue::ResumeQuestion("Tool 2.0", "2.0"));
        EXPECT_EQ(resumed, accept);
        // No removes the whole folder. Yes keeps it, and its queue still opens as saved.
        EXPECT_EQ(fs::exists(resume), accept);
        if (accept) {
            ResumeData opened;
            ASSERT_TRUE(ResumeFiles::OpenResumeInfo(resume, opened).ok);
            EXPECT_EQ(opened.queue, state.queue);
        }
    }
}

} // namespace
} // namespace quillon
