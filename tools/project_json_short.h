// The short form of a project description: what `zelto-project init` writes for a designer to
// edit. It is the complete JSON (project_json.h) without every member that holds its record's
// default, with values and histograms written compactly:
//
//   a value       a number (1990), a text ("Toyota"), or {"day": 2456854, "seconds": 0} for a
//                 date-time, when it is a plain value of that kind; otherwise its object
//   a histogram   {"sqlType": 12, "kindCode": 4, "buckets": [["Toyota", 661], [1990, 1995, 52]]}
//                 (a bucket [value, rows] when its low and high are one value) when all buckets
//                 share their sqlType and kind; otherwise its bucket objects
//
// The fields a designer edits come first in each column, the table's facts (minimum, maximum,
// histogram) last; a column always keeps its "name". Members whose name starts with "_" at the
// top are remarks. Reading the short form (after ExpandShortForms) gives the same project as the
// complete form: an absent member takes the default the reader gives it.
#pragma once

#include <string>

#include "tools/project_json.h"

namespace zelto::project_json {

// The short form of a complete project description (as ProjectToJson writes it).
Json ShortProjectJson(const Json& complete);

// `json` with its compact values and histograms written out as objects and its top-level remarks
// left out, ready for ProjectFromJson; a complete description is returned as it is.
Json ExpandShortForms(const Json& json);

// Whether a project description is short: it lacks a member that every complete one holds.
bool IsShortProjectJson(const Json& json);

// JSON text for people: objects a member per line, an array or object that fits on one line of
// about 80 characters on one line; a line end at the end.
std::string FormatJson(const Json& json);

}  // namespace zelto::project_json
