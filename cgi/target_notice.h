// What the search server tells the visitor about a target it could not use as given: a number
// that is no number, an exact text that no row holds (with the closest values it knows), or a
// search form sent without any target.
// The pages write these above their results; the Data export has no place for them.
#pragma once

#include <string>
#include <vector>

namespace zelto {

struct TargetNotice {
  enum class Kind {
    kNotANumber,   // a numeric column's target does not begin with a number; it was left out
    kNoSuchValue,  // an exact-match text target that no stored value equals
    kNoTarget,     // the visitor sent the search form without any target
  };
  Kind kind = Kind::kNotANumber;
  std::string columnLabel;               // the column's heading, else its name
  std::string fieldName;                 // the request field of the target (upper-case name)
  std::string value;                     // the target as the visitor gave it
  std::vector<std::string> suggestions;  // kNoSuchValue: known values closest to `value`
};

}  // namespace zelto
