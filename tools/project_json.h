// The JSON form of project and value-map files for the designer tools: one JSON object per record,
// one member per stored field named as the model's field, plus the record's `version`. Reading a
// file, turning it into JSON and back, and writing it again gives the same file for records of
// the newest versions, and the same JSON for every version.
//
// Texts that are valid UTF-8 are JSON strings; other byte strings (Windows code-page text) are
// written as {"latin1": "..."}, one character per byte, so that every byte survives. Doubles that
// JSON cannot hold are the strings "nan", "inf" and "-inf".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/histogram.h"
#include "model/map_document.h"
#include "model/sc_value.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"

namespace zelto::project_json {

using Json = nlohmann::ordered_json;

// Model -> JSON. The top-level objects carry "file": "project" or "valueMap". The connection's
// password is shown only `withSecrets`; otherwise it reads {"omitted": true}, which a build
// refuses.
Json ProjectToJson(const CR7zeltoDoc& project, bool withSecrets);
Json ValueMapToJson(const CMapDocument& map);
Json ColumnToJson(const CZeltoColumn& column);
Json HistogramToJson(const CZHistogram& histogram);
Json ValueToJson(const SCValue& value);

// JSON -> model. Members that are absent keep the model's defaults (a record without "version" is
// of the newest version); an unknown member, a wrong type or a value outside the field's range
// fails with a message that names the field ("grid.columns[2].importance: ..."). Return false and
// set `error` on failure.
bool ProjectFromJson(const Json& json, CR7zeltoDoc& project, std::string& error);
bool ValueMapFromJson(const Json& json, CMapDocument& map, std::string& error);
bool ColumnFromJson(const Json& json, CZeltoColumn& column, std::string& error);

// Parses JSON text read from `path`. False with `error` ("<path>: invalid JSON: <where and why>")
// when the text is not JSON.
bool ParseJsonText(const std::string& text, const std::string& path, Json& json,
                   std::string& error);

enum class FileKind { kUnknown, kProject, kValueMap };

struct DumpOptions {
  FileKind kind = FileKind::kUnknown;  // unknown: found from the bytes
  bool withSecrets = false;            // show the connection password
};

// Reads a project or value-map file into JSON. False with `error` (the archive failure and where
// it happened) when it does not read.
bool DumpFileBytes(std::string_view bytes, const DumpOptions& options, Json& json,
                   std::string& error);

// Turns JSON ("file" chooses the kind; without it, an object with "points" is a value map) into the
// bytes of a file. `warnings` lists fields whose value the chosen record version cannot hold, as
// found by reading the bytes back; bytes that do not read back at all (a record version the
// readers do not know) fail the build.
bool BuildFileBytes(const Json& json, std::string& bytes, std::string& error,
                    std::vector<std::string>& warnings);

// The paths at which two JSON documents differ, each with both values ("path: a -> b"); at most
// `limit` of them.
std::vector<std::string> Differences(const Json& a, const Json& b, std::size_t limit = 20);

}  // namespace zelto::project_json
