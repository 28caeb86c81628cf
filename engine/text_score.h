// The score of a text cell against a column's text target: exact or partial match, measured on
// the column's value map when it has one, and zip codes by numeric distance. 0..100.
#pragma once

#include <string_view>

#include "engine/search_column.h"

namespace zelto {

// The score of cell text `cell` (not NULL) in `column`; 0 when the column is not active or its
// kind is not a text kind. Nothing is allocated per call: an exact match compares the cell and
// looks it up in the value map as it stands, a partial match upper-cases it into the column's
// scratch space, which keeps its capacity from row to row.
double TextScore(const CSearchColumn& column, std::string_view cell);

// The value-map score of a key at point `a` against the target at point `b`: 100 at the target,
// falling to 0 at `maxDistance`, shaped by the exponent. Not yet held within 0..100.
double MapPointScore(const MapXY& a, const MapXY& b, double maxDistance, double exponent);

}  // namespace zelto
