/*
 * Lays a design's JSON over the project's JSON in place by walking both together. MergeDesign
 * checks that both tops are objects and starts MergeObject with an empty path; MergeObject
 * recurses into objects and hands column arrays to MergeColumns, which calls MergeObject again on
 * the column it matched. The path grows on the way down for use in error messages, and the first
 * failure ends the whole walk.
 */
#include "tools/zelto_project/design_merge.h"

#include "platform/ascii_text.h"

namespace zelto {

namespace {

using project_json::Json;

bool MergeObject(Json& target, const Json& design, const std::string& path, std::string& error);

bool MergeColumns(Json& target, const Json& design, const std::string& path, std::string& error) {
  for (std::size_t i = 0; i < design.size(); ++i) {
    const Json& entry = design[i];
    std::string where = path + "[" + std::to_string(i) + "]";
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
      error = where + ": a design column needs a \"name\" that names a column of the project";
      return false;
    }
    const std::string name = entry["name"].get<std::string>();
    Json* column = nullptr;
    for (Json& candidate : target) {
      if (candidate.is_object() && candidate.contains("name") && candidate["name"].is_string() &&
          EqualsIgnoreCase(candidate["name"].get<std::string>(), name)) {
        column = &candidate;
        break;
      }
    }
    if (column == nullptr) {
      error = where + ": the project has no column named \"" + name + "\"";
      return false;
    }
    // The name only finds the column and is dropped before merging, so a design's "YEAR" leaves
    // the project's "Year" spelled as it was.
    Json rest = entry;
    rest.erase("name");
    if (!MergeObject(*column, rest, path + "[" + name + "]", error)) return false;
  }
  return true;
}

bool MergeObject(Json& target, const Json& design, const std::string& path, std::string& error) {
  for (auto it = design.begin(); it != design.end(); ++it) {
    const std::string& key = it.key();
    if (!key.empty() && key[0] == '_') continue;
    const std::string where = path.empty() ? key : path + "." + key;
    const Json& value = it.value();
    if (key == "columns" && value.is_array() && target.contains(key) && target[key].is_array()) {
      if (!MergeColumns(target[key], value, where, error)) return false;
    } else if (value.is_object() && target.contains(key) && target[key].is_object()) {
      if (!MergeObject(target[key], value, where, error)) return false;
    } else {
      // Also reached when the two sides differ in kind or the project lacks the member, so an
      // object can replace a number and a new member is added.
      target[key] = value;
    }
  }
  return true;
}

}  // namespace

bool MergeDesign(Json& project, const Json& design, std::string& error) {
  if (!project.is_object()) {
    error = "the project description is not a JSON object";
    return false;
  }
  if (!design.is_object()) {
    error = "the design file is not a JSON object";
    return false;
  }
  return MergeObject(project, design, "", error);
}

}  // namespace zelto
