#pragma once
// How the stats run puts a "POSTUPLOAD" page on the wire: not as a
// multipart upload but as a form post whose names and values are escaped
// character by character (":", "/", "'", ",", "&", "\" and "|" as "%" and
// two hexadecimal digits, a blank as "%20" in a name and "+" in a value;
// every other byte as it is), joined as name=value pairs with "&".
#include <string>
#include <string_view>

#include "engine/RequestEncoding.h"

namespace quillon {

std::string EscapeStatsUploadName(std::string_view name);
std::string EscapeStatsUploadValue(std::string_view value);
std::string StatsUploadBody(const FieldList& names, const FieldList& values);

} // namespace quillon
