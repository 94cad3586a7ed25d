// Import PAD and the company import of a hostile PAD file into a real
// catalogue on disk: the product is created or overwritten (every question
// answered Yes), the company created.
#include <filesystem>
#include <memory>

#include "catalogue/Catalogue.h"
#include "catalogue/PadImport.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "core/DataFolder.h"
#include "core/text/FileIO.h"
#include "fuzz/FuzzSupport.h"

using namespace quillon;

namespace {

struct Workplace {
    Workplace()
        : files(DataFolder(fuzz::SeededDataFolder())),
          record(fuzz::DefaultOsList(), fuzz::DefaultLanguageList()),
          catalogue(files, record),
          import(files, record, catalogue) {
        files.today = [] { return std::string("07-03-2024"); };
        catalogue.ShowProductTab();
    }
    ProductFiles files;
    ProductRecord record;
    Catalogue catalogue;
    PadImport import;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<Workplace> place;
    static int imports = 0;
    // Start on an empty catalogue now and then: a long run would otherwise
    // slow down with every product it created.
    if (!place || ++imports % 200 == 0) {
        place.reset();
        std::error_code ec;
        std::filesystem::remove_all(fuzz::SeededDataFolder() / "Products", ec);
        place = std::make_unique<Workplace>();
    }
    const std::filesystem::path pad = fuzz::ScratchFolder() / "incoming.xml";
    fuzz::WriteFile(pad, fuzz::Bytes(data, size));
    const Ask yes = [](const std::string&) { return true; };
    (void)place->import.ImportPad(pad, yes);
    (void)place->import.ImportCompany(pad);
    return 0;
}
