// The fixed name tables of a column's enumerated text fields: target kinds, display formats and
// importances, and the link kinds. A name turns into its code by a lookup that ignores case and
// takes the first matching entry; the code is the entry's position. The data-type names share
// their table with the scalar value's type codes (DataTypeCode in model/sc_value.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zelto {

// Target kinds. Unknown names (the empty name included) give -1.
inline constexpr std::array<std::string_view, 7> kTargetKindNames = {
    "Target is Best", "More is Best",  "Less is Best", "SUB STRING LOOKUP",
    "STRING LOOKUP",  "ZIP CODE",      "NONE"};

// Display formats: 0 to 5 are the numeric formats, 6 to 8 the date-time formats. Unknown names
// (the empty name included) give -1.
inline constexpr std::array<std::string_view, 9> kFormatNames = {
    "General Number", "Currency",    "Fixed", "Standard", "Percent",
    "Scientific",     "Date & Time", "Date",  "Time"};
inline constexpr int kNumericFormatCount = 6;

// Importances in weight order, with their weights.
inline constexpr std::array<std::string_view, 5> kImportanceNames = {"Least", "Little", "Some",
                                                                     "Very", "Most"};
inline constexpr std::array<std::uint16_t, 5> kImportanceWeights = {1, 4, 8, 16, 32};

// Link kinds of a column's table cells.
inline constexpr std::int32_t kLinkNone = 77;          // no link
inline constexpr std::int32_t kLinkValue = 78;         // the link column's value is the address
inline constexpr std::int32_t kLinkAddressValue = 79;  // link address + the link column's value
inline constexpr std::int32_t kLinkDetail = 80;        // a row-detail link to the detail page

int TargetKindNameCode(std::string_view name);  // -1 when not in the table
int FormatNameCode(std::string_view name);      // -1 when not in the table

}  // namespace zelto
