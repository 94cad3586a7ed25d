/*
 * Copies the product record's version, type, PAD specific category, links page and four affiliate
 * IDs into a SiteProduct one field at a time; only the OS support is converted, through
 * OsSupportToText.
 */
#include "sites/SiteProduct.h"

#include "catalogue/ProductEncodings.h"
#include "catalogue/ProductRecord.h"

namespace quillon {

SiteProduct SiteProduct::FromRecord(const ProductRecord& record) {
    SiteProduct p;
    p.version = record.Program_Version;
    p.type = record.Program_Type;
    p.systems = OsSupportToText(record.Program_OS_Support);
    p.padSpecificCategory = record.PAD_Specific_Category;
    p.linksPage = record.Links_Page;
    p.regNowId = record.RegNowAff;
    p.shareItId = record.ShareItAff;
    p.regSoftId = record.RegSoftAff;
    p.eSellerateId = record.ESellerateAff;
    return p;
}

} // namespace quillon
