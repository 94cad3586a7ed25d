// Product files from outside (a catalogue copied in, edited by hand): the
// input holds product.dat, awards.dat, description.dat, company.dat,
// category.dat, affiliate.dat, regkey.dat and urls.dat, separated by the
// part separator. They are read into a record, the run snapshot is taken of
// it, and a record that can be stored is written and read back.
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "catalogue/RunSnapshot.h"
#include "core/text/FileIO.h"
#include "fuzz/FuzzSupport.h"

using namespace quillon;

namespace {

Lines SavedLines(const ProductRecord& r) {
    Lines all;
    for (const Lines& part : {ProductFiles::ProductDatLines(r, "07-03-2024"), ProductFiles::AwardsDatLines(r),
                              ProductFiles::DescriptionDatLines(r), ProductFiles::CompanyFolderDatLines(r),
                              ProductFiles::CategoryDatLines(r), ProductFiles::AffiliateDatLines(r),
                              ProductFiles::RegKeyDatLines(r), ProductFiles::UrlsDatLines(r)})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void ReadAll(ProductRecord& r, const std::vector<Lines>& files) {
    (void)ProductFiles::ReadProductDat(r, files[0]);
    ProductFiles::ReadAwardsDat(r, files[1]);
    ProductFiles::ReadDescriptionDat(r, files[2]);
    ProductFiles::ReadCompanyDat(r, files[3]);
    ProductFiles::ReadCategoryDat(r, files[4]);
    ProductFiles::ReadAffiliateDat(r, files[5]);
    ProductFiles::ReadRegKeyDat(r, files[6]);
    ProductFiles::ReadUrlsDat(r, files[7]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Lines os = fuzz::DefaultOsList();
    static const Lines languages = fuzz::DefaultLanguageList();
    const std::vector<std::string> parts = fuzz::Parts(data, size, 8);
    std::vector<Lines> files;
    for (const std::string& p : parts) files.push_back(SplitLines(p, LineEnds::CrLfOrLf));

    ProductRecord record(os, languages);
    ReadAll(record, files);
    (void)ProductFiles::ProductDatFieldLines(files[0]);

    ProductRecord forRun = record;
    SnapshotOptions options;
    options.dataFolder = fuzz::SeededDataFolder();
    options.regNowOrderHost = "https://rn.example";
    options.shareItOrderHost = "http://si.example";
    (void)GetValues(forRun, options);

    ProductFiles::NormaliseDescriptions(record);
    const Lines problems = ProductFiles::StorageProblems(record);
    (void)ProductFiles::ProblemText(problems);
    if (!problems.empty()) return 0;
    // What can be stored reads back as itself.
    const Lines saved = SavedLines(record);
    ProductRecord reread(os, languages);
    ReadAll(reread,
            {ProductFiles::ProductDatLines(record, "07-03-2024"), ProductFiles::AwardsDatLines(record),
             ProductFiles::DescriptionDatLines(record), ProductFiles::CompanyFolderDatLines(record),
             ProductFiles::CategoryDatLines(record), ProductFiles::AffiliateDatLines(record),
             ProductFiles::RegKeyDatLines(record), ProductFiles::UrlsDatLines(record)});
    if (SavedLines(reread) != saved) fuzz::Broken("a stored product does not read back as itself");
    return 0;
}
