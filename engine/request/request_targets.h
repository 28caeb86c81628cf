// The visitor's search fields written into the loaded project's columns for this request: per
// column the target (field named like the column), the importance ("RI_"), the kind of target
// ("MM_"), the curve exponent ("FF_"), a hard comparison operator ("MU_") and the best-of switch
// ("BO_"). What is written here is what the engine searches with and what the search form shows
// back; the project file itself is never written.
#pragma once

#include <optional>
#include <string_view>

namespace zelto {

class CServerRequest;

// Writes the request's search fields into every column of the request's project after the rank
// column, in project order, and sets the request's target-given flag when some column received a
// target. Columns first lose any target they had and an importance of 0 becomes 8. Only the first
// column whose "BO_" field switches best-of on takes it; an operator field is ignored on a column
// that is best-of. Does nothing when the request has no project. Every field it uses is marked
// read.
void ApplyRequestTargets(CServerRequest& request);

// The weight of an importance field: "Least" 1, "Little" 4, "Some" 8, "Very" 16, "Most" 32
// (any case); else the leading decimal integer when it lies in 1..65534; anything else 8.
unsigned ImportanceFieldWeight(std::string_view value);

// The operator code 0..5 of an operator field ("EQUAL" or "0" ... "LESSTHANEQUAL" or "5", any
// case), or nothing.
std::optional<int> OperatorFieldCode(std::string_view value);

}  // namespace zelto
