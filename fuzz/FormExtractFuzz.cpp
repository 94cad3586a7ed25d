// Form extraction from hostile answer pages: the forms up to a number the
// input chooses, the inputs of the whole page, and attribute values of its
// first tag.
#include "core/text/FormExtract.h"
#include "fuzz/FuzzSupport.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int formNumber = data[0] % 8;
    const std::string_view page = fuzz::Bytes(data + 1, size - 1);
    std::vector<std::string> names, values;
    (void)ExtractForm(page, names, values, formNumber);
    if (names.size() != values.size()) fuzz::Broken("form names and values differ in number");
    names.clear();
    values.clear();
    ExtractValues(page, names, values);
    if (names.size() != values.size()) fuzz::Broken("input names and values differ in number");
    const std::size_t tagEnd = page.find('>');
    const std::string_view tag = page.substr(0, tagEnd == std::string_view::npos ? page.size() : tagEnd + 1);
    for (const char* key : {"name", "value", "action", "method", "type"}) (void)ExtractValueFromTag(tag, key);
    return 0;
}
