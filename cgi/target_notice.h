// What the search server tells the visitor about a target it did not read as written: a number
// that is no number or has text after it, a date or time not in the column's form, a text that
// no row holds, a search whose best row matches nothing, or a search form sent without any target.
// A notice is a value (its kind and the pieces of its sentence), so that every answer can carry it:
// the pages as HTML above their results, other answers as data. The sentences come from one table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelto {

struct TargetNotice {
  enum class Kind {
    kNotANumber,    // a numeric column's target does not begin with a number; it was left out
    kReadAsNumber,  // a numeric target with text after its number: only the number counts
    kNotInForm,     // a date or time target that does not read in the form its column reads
    kTwoDigitYear,  // a date target with a two-digit year, read as a year of the 1900s
    kNoSuchValue,   // an exact-match text target that no stored value equals
    kNoPartMatch,   // a part-of-text target that no stored value contains
    kNothingClose,  // the best row scores 0: no row comes close to the targets
    kNoTarget,      // the visitor sent the search form without any target
  };
  Kind kind = Kind::kNotANumber;
  std::string columnLabel;               // the column's heading, else its name
  std::string fieldName;                 // the request field of the target (upper-case name)
  std::string value;                     // the target as the visitor gave it
  std::string reading;                   // kReadAs*, kTwoDigitYear: what was read; kNotInForm: the
                                         // form the column reads
  std::vector<std::string> suggestions;  // kNoSuchValue, kNoPartMatch: known values close to it
};

// The stable word of a kind ("not-a-number", "read-as-number", "not-in-form", "two-digit-year",
// "no-such-value", "no-part-match", "nothing-close", "no-target"), for answers that carry notices
// as data.
std::string_view NoticeKindWord(TargetNotice::Kind kind);

// The notice's sentence without its suggestions, from the table of notice texts. Every piece that
// comes from the request or the data (label, value, reading) goes through `escape` first (pass
// the identity for plain text).
std::string NoticeSentence(const TargetNotice& notice,
                           std::string (*escape)(std::string_view) = nullptr);

// The whole notice as plain text: the sentence, then " Did you mean A, B or C?" when it has
// suggestions.
std::string NoticeText(const TargetNotice& notice);

// The words that join suggestions: " Did you mean " before the first, ", " between, " or " before
// the last, "?" after it. `index` counts from 0 of `count`.
std::string_view SuggestionJoin(std::size_t index, std::size_t count);
inline constexpr std::string_view kSuggestionEnd = "?";

}  // namespace zelto
