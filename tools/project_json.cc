/*
 * Compares two JSON documents by walking them in step, and parses JSON text with parse exceptions
 * turned into an error string. The comparison goes down while both sides are objects or both are
 * arrays, extending the path on the way, and adds a line to one shared list where they part. When
 * parsing fails, ParseJsonText leaves `json` as it was.
 */
#include "tools/project_json.h"

#include <algorithm>

#include "tools/json_values.h"

namespace zelto::project_json {

namespace {

void CollectDifferences(const Json& a, const Json& b, const std::string& path,
                        std::vector<std::string>& out, std::size_t limit) {
  if (out.size() >= limit) return;
  if (a.is_object() && b.is_object()) {
    // Members are matched by name, so their order does not count as a difference: two objects
    // never reach the a != b test below.
    for (auto it = a.begin(); it != a.end(); ++it) {
      std::string where = path.empty() ? it.key() : path + "." + it.key();
      auto other = b.find(it.key());
      if (other == b.end()) {
        out.push_back(where + ": " + Describe(*it) + " -> (absent)");
      } else {
        CollectDifferences(*it, *other, where, out, limit);
      }
      if (out.size() >= limit) return;
    }
    for (auto it = b.begin(); it != b.end(); ++it) {
      if (!a.contains(it.key())) {
        out.push_back((path.empty() ? it.key() : path + "." + it.key()) + ": (absent) -> " +
                      Describe(*it));
      }
    }
    return;
  }
  if (a.is_array() && b.is_array()) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n && out.size() < limit; ++i) {
      CollectDifferences(a[i], b[i], path + "[" + std::to_string(i) + "]", out, limit);
    }
    // The shared indexes are compared above, and elements past them are reported by count: [1, 2,
    // 3] against [1, 2] at x gives "x: 3 elements -> 2".
    if (a.size() != b.size()) {
      out.push_back(path + ": " + std::to_string(a.size()) + " elements -> " +
                    std::to_string(b.size()));
    }
    return;
  }
  if (a != b)
    out.push_back((path.empty() ? "(top level)" : path) + ": " + Describe(a) + " -> " +
                  Describe(b));
}

}  // namespace

bool ParseJsonText(const std::string& text, const std::string& path, Json& json,
                   std::string& error) {
  try {
    json = Json::parse(text);
    return true;
  } catch (const Json::parse_error& e) {
    error = path + ": invalid JSON: " + e.what();
    return false;
  }
}

std::vector<std::string> Differences(const Json& a, const Json& b, std::size_t limit) {
  std::vector<std::string> out;
  CollectDifferences(a, b, "", out, limit);
  return out;
}

}  // namespace zelto::project_json
