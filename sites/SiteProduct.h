#pragma once
// What the site list needs of the open product to judge every site: its
// version, type, systems in PAD form, PAD specific category, links page and
// the four affiliate services' product IDs.
#include <string>

namespace quillon {

class ProductRecord;

struct SiteProduct {
    std::string version;
    std::string type;
    std::string systems; // chosen systems in PAD form, joined with ","
    std::string padSpecificCategory;
    std::string linksPage;
    std::string regNowId;
    std::string shareItId;
    std::string regSoftId;
    std::string eSellerateId;

    static SiteProduct FromRecord(const ProductRecord& record);
};

} // namespace quillon
