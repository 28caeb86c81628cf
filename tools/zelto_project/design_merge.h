// Applying a designer's choices, kept in a small JSON file of their own, to a full project
// description (the JSON that `init` and `dump` write). The design file has the shape of the project
// description but holds only what the designer chose:
//
//   { "pageTitle": "Find a used car",
//     "grid": { "rowLimit": 20,
//               "columns": [ { "name": "Year", "targetKindName": "More is Best" },
//                            { "name": "Photo", "tableDisplayMode": 0 } ] } }
//
// Objects are merged member by member; any other value (texts, numbers, null, arrays) replaces the
// project's value. The one exception is a "columns" array: each of its entries names a column of
// the project by "name" (compared without regard to case; "" is the rank column) and is merged into
// it. Members whose name starts with "_" are remarks for the reader and are skipped.
#pragma once

#include <string>

#include "tools/project_json.h"

namespace zelto {

// Merges `design` into `project`. False with a message naming the design member when a design
// column names no column of the project, a column entry has no "name", or the top of either is
// not an object; `project` may then be partly merged.
bool MergeDesign(project_json::Json& project, const project_json::Json& design, std::string& error);

}  // namespace zelto
