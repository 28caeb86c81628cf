// The fixed name tables of a column's enumerated fields: target kinds, display formats and
// importances, the link kinds, the table display modes and the hard comparison operators. Each
// table exists once, here. A name turns into its code by a lookup that ignores case and takes the
// first matching entry; the code is the entry's position. A lookup says "not a known word" as an
// empty optional, and the table lists the words it accepts. The data-type names share their
// table with the scalar value's type codes (DataTypeCode in model/sc_value.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ascii_text.h"
#include "text/value_format.h"

namespace zelto {

// The names of the codes 0 .. N-1 of one enumeration, in code order.
template <typename Code, std::size_t N>
class NameTable {
 public:
  constexpr explicit NameTable(std::array<std::string_view, N> names) : names_(names) {}

  // The code of the first entry that equals `name` without regard to case; nothing when `name` is
  // not a known word (the empty name included).
  std::optional<Code> Find(std::string_view name) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (EqualsIgnoreCase(names_[i], name)) return static_cast<Code>(i);
    }
    return std::nullopt;
  }
  // The name of `code` as the table spells it; "" for a code outside the table.
  constexpr std::string_view Name(Code code) const {
    const auto i = static_cast<std::ptrdiff_t>(code);
    return i >= 0 && static_cast<std::size_t>(i) < N ? names_[static_cast<std::size_t>(i)]
                                                     : std::string_view();
  }
  // Every accepted word, in code order.
  constexpr const std::array<std::string_view, N>& names() const { return names_; }
  static constexpr std::size_t size() { return N; }

 private:
  std::array<std::string_view, N> names_;
};

// Target kinds: how a column's value is scored against its target. kUnknown stands for a name
// outside the table.
enum class TargetKind : std::int16_t {
  kUnknown = -1,
  kTargetIsBest = 0,
  kMoreIsBest = 1,
  kLessIsBest = 2,
  kPartialMatch = 3,  // "SUB STRING LOOKUP": the cell contains the target text
  kExactMatch = 4,    // "STRING LOOKUP": the cell equals the target text
  kZipCode = 5,       // "ZIP CODE": the distance of the leading numbers
  kNone = 6,
};
inline constexpr NameTable<TargetKind, 7> kTargetKindNames{{"Target is Best", "More is Best",
                                                            "Less is Best", "SUB STRING LOOKUP",
                                                            "STRING LOOKUP", "ZIP CODE", "NONE"}};

// The kind of a target kind name; kUnknown for a name outside the table (the empty name included).
inline TargetKind TargetKindOf(std::string_view name) {
  return kTargetKindNames.Find(name).value_or(TargetKind::kUnknown);
}

// Display formats by their codes (text/value_format.h): 0 to 5 are the numeric formats, 6 to 8 the
// date-time formats.
inline constexpr NameTable<FormatCodes, 9> kFormatNames{{"General Number", "Currency", "Fixed",
                                                         "Standard", "Percent", "Scientific",
                                                         "Date & Time", "Date", "Time"}};
inline constexpr int kNumericFormatCount = 6;

// The format code of a format name; kFormatNone (-1) for a name outside the table (the empty name
// included).
inline int FormatNameCode(std::string_view name) {
  return kFormatNames.Find(name).value_or(kFormatNone);
}

// Importances in weight order, and their weights.
inline constexpr NameTable<std::size_t, 5> kImportanceNames{
    {"Least", "Little", "Some", "Very", "Most"}};
inline constexpr std::array<std::uint16_t, 5> kImportanceWeights = {1, 4, 8, 16, 32};

// The weight of an importance name (case ignored); nothing when it is not a known word.
std::optional<std::uint16_t> ImportanceWeightOf(std::string_view name);
// The name of an importance weight: "Least" (1), "Little" (4), "Some" (8), "Very" (16), "Most"
// (32); any other weight "Some".
const char* ImportanceName(std::int16_t weight);

// Link kinds of a column's table cells.
inline constexpr std::int32_t kLinkNone = 77;          // no link
inline constexpr std::int32_t kLinkValue = 78;         // the link column's value is the address
inline constexpr std::int32_t kLinkAddressValue = 79;  // link address + the link column's value
inline constexpr std::int32_t kLinkDetail = 80;        // a row-detail link to the detail page
// Their names, by code minus kLinkNone.
inline constexpr NameTable<std::int32_t, 4> kLinkKindNames{
    {"no link", "value link", "address and value link", "row-detail link"}};

// Table display modes of a column, by code.
inline constexpr NameTable<std::int32_t, 3> kDisplayModeNames{
    {"hidden", "always shown", "shown when it has a target"}};

// Hard comparison operators, by code: the words of a request's operator field. Code 0 is "=",
// then "<>", ">", ">=", "<", "<=".
inline constexpr NameTable<std::int32_t, 6> kOperatorNames{
    {"EQUAL", "NOTEQUAL", "GREATERTHAN", "GREATERTHANEQUAL", "LESSTHAN", "LESSTHANEQUAL"}};

}  // namespace zelto
