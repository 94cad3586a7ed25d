// PAD files from outside: the byte preparation, the line reader, the name
// pre-scan and the main pass into a product record.
#include "catalogue/PadReader.h"
#include "catalogue/ProductRecord.h"
#include "fuzz/FuzzSupport.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Lines os = fuzz::DefaultOsList();
    static const Lines languages = fuzz::DefaultLanguageList();
    const std::string_view raw = fuzz::Bytes(data, size);

    bool utf8 = false;
    const std::string bytes = PadFileBytes(raw, &utf8);
    (void)LooksLikePadText(bytes);

    const PadText pad = PreparePadText(raw);
    const PadNames names = PrescanPad(pad);
    (void)names;

    ProductRecord record(os, languages);
    PadLosses losses;
    (void)ApplyPadText(record, pad, &losses);
    for (std::size_t i = 0; i < pad.lines.size() && i < 8; ++i) {
        (void)DecodePadEntities(pad.lines[i], pad.utf8);
        (void)PadElementValue(pad, i, "Program_Name");
        ApplyOrderPageIdentifiers(record, pad.lines[i]);
        (void)PadMonthName(pad.lines[i]);
        (void)PadDay(pad.lines[i]);
    }
    return 0;
}
