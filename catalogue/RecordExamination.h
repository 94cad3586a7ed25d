#pragma once
// The examination of every checked field of a product record at once, as
// PAD generation and a submission need it before they go on: each field's
// rule (catalogue/ProductChecks.h) applied to the record's value, English
// and every further description language included. The desktop editor
// flags the same fields on its pages; this gives them as a list.
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ProductChecks.h"

namespace quillon {

class ProductRecord;

// A field that failed its rule: its name as the product files and the
// command line write it (a tag such as "Program_Version", or
// "LANGUAGE.TAG" for a description, such as "German.Char_Desc_80") and the
// rule's error text.
struct FlaggedField {
    std::string field;
    std::string error;

    bool operator==(const FlaggedField&) const = default;
};

struct ExamineOptions {
    // The account defaults of the Accounts tab; examined when given.
    std::optional<std::string> defaultLogin;
    std::optional<std::string> defaultPassword;
};

// Examines every field ExamineErrors examines, in editor page order, and
// gives the failing ones (empty when every field passes). Price (US$) and
// File Size in Bytes are corrected in the record as their rules say.
std::vector<FlaggedField> ExamineRecord(ProductRecord& record, const ExamineOptions& options = {});

} // namespace quillon
