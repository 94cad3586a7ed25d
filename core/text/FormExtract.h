#pragma once
// Reading HTML forms out of an answer page, the way the script command
// FINDFORM needs it: every INPUT's name and value, in page order.
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

std::string ExtractValueFromTag(std::string_view tagText, std::string_view key);
// Appends one name and one value per qualifying INPUT tag of formText.
void ExtractValues(std::string_view formText, std::vector<std::string>& names,
                   std::vector<std::string>& values);

struct FormInfo {
    std::string method;
    std::string action;
};
// Clears both lists, then collects the inputs of forms 1..formNumber.
FormInfo ExtractForm(std::string_view page, std::vector<std::string>& names, std::vector<std::string>& values,
                     int formNumber);

} // namespace quillon
