#pragma once
// AppStream metainfo for a product: the same product data, in the form Linux
// software centres read (a desktop-application component: id, name, summary,
// description, homepage, license, releases with version and date,
// screenshots), valid under `appstreamcli validate`.
#include <string>
#include <string_view>

#include "catalogue/ProductRecord.h"

namespace quillon {

// The component id: the reversed host of the company's (or the program's)
// web address without "www.", then the program name; lower-case ASCII
// letters, digits and "_" only, every part starting with a letter
// ("http://www.acme-soft.example/" + "Quill Writer 2" ->
// "example.acme_soft.quill_writer_2"). Without a web address the company
// name stands in for the host ("local.acme.quill"; "local.publisher.quill"
// without one).
std::string AppStreamId(const ProductRecord& record);

// The metainfo file (UTF-8, LF line ends). The summary is the 45 (else the
// 80) character description without a final full stop; the description the
// longest English description there is, one paragraph per block of lines;
// the license "LicenseRef-freeware" for freeware, else
// "LicenseRef-proprietary"; one release when the version and the whole
// release date are set; the screenshot when its address is http(s). The
// launchable is the desktop file named after the id.
std::string AppStreamMetainfo(const ProductRecord& record);

} // namespace quillon
