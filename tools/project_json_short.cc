/*
 * Shortens the complete JSON of a project, expands the short notations again, and lays JSON out as
 * text. Shortening drops members equal to those of default-built records, then writes plain values
 * and histogram buckets compactly and moves a column's facts to its end. Expanding undoes the
 * compact notations but does not put dropped members back; reading the JSON into a model does
 * that, since absent members keep the model's defaults. The defaults are built once and shared by
 * both directions. The layout code depends on none of this and takes any JSON.
 */
#include "tools/project_json_short.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include "model/grades.h"
#include "model/histogram.h"

namespace zelto::project_json {
namespace {

// The members that hold values.
constexpr std::array<std::string_view, 6> kValueMembers = {
    "minimum", "maximum", "reservedMinimum", "reservedMaximum", "low", "high"};
// The table's facts, written last in a column.
constexpr std::array<std::string_view, 3> kFactMembers = {"minimum", "maximum", "histogram"};

// The name alone decides, so a member with one of these names is treated as a value at whatever
// depth it stands.
bool IsValueMember(std::string_view name) {
  return std::find(kValueMembers.begin(), kValueMembers.end(), name) != kValueMembers.end();
}

// The complete JSON of the default records the short form leaves out.
struct Defaults {
  Defaults() noexcept(false) = default;  // building a JSON value may throw
  Json project, column, histogram, bucket, symbol, value;
};

const Defaults& TheDefaults() {
  // A function-local static: the records are built on the first call, and later calls return the
  // same object.
  static const Defaults defaults = [] {
    Defaults d;
    // Secrets are shown so that a default secret is compared by its text and not by the omitted
    // marker.
    d.project = ProjectToJson(CR7zeltoDoc(), true);
    d.column = ColumnToJson(CZeltoColumn());
    CZHistogram histogram;
    // A bucket's JSON is reached here through a histogram, so one with a single default bucket is
    // dumped and its first element taken. The histogram's own default comes from a separate
    // object, which this bucket must not enter. The grade symbol below is obtained in the same
    // way.
    histogram.buckets.push_back(std::make_unique<CZBucket>());
    Json withBucket = HistogramToJson(histogram);
    d.bucket = withBucket["buckets"][0];
    d.histogram = HistogramToJson(CZHistogram());
    CR7zeltoDoc graded;
    graded.grades.symbols.push_back(std::make_shared<CGradeSymbol>());
    d.symbol = ProjectToJson(graded, true)["grades"]["symbols"][0];
    d.value = ValueToJson(SCValue());
    return d;
  }();
  return defaults;
}

// The default of one element of an array member, null when its elements are not records.
const Json* ElementDefault(std::string_view name) {
  const Defaults& d = TheDefaults();
  if (name == "columns") return &d.column;
  if (name == "symbols") return &d.symbol;
  if (name == "buckets") return &d.bucket;
  return nullptr;
}

// A value object in its compact form when it is a plain number, text or date-time.
Json CompactValue(const Json& value) {
  // A compact form is used only when the members it leaves out hold the fixed values tested here;
  // otherwise the object is returned as it is and nothing is lost.
  if (!value.is_object()) return value;
  auto is = [&](const char* key, const Json& expected) {
    auto it = value.find(key);
    return it != value.end() && *it == expected;
  };
  // The conditional makes a temporary, which the const reference keeps alive to the end of the
  // function.
  const Json& time = value.contains("time") ? value["time"] : Json();
  const bool plain = is("version", 1) && is("storedKind", 0) && is("isNull", 0) &&
                     time.is_object() && time.value("version", 0) == 1;
  if (!plain) return value;
  // The fallback of 1 makes a missing day or seconds fail the test, so an incomplete time is not
  // taken for an empty one.
  const bool noTime = time.value("day", 1) == 0 && time.value("seconds", 1) == 0;
  if (is("type", 0) && is("text", "") && noTime && value["number"].is_number()) {
    // A whole number without its ".0".
    const double number = value["number"].get<double>();
    // Below 2^53 a double holds every whole number exactly, so the conversion to an integer loses
    // nothing: 12.0 becomes 12, while 12.5 stays as it is. A number stored as "nan" or "inf" is a
    // string and does not get this far.
    if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
      return Json(static_cast<std::int64_t>(number));
    }
    return value["number"];
  }
  // Text that is not valid UTF-8 is an object with "latin1" and not a string, so such a value
  // keeps its full form.
  if (is("type", 4) && is("number", 0.0) && noTime && value["text"].is_string()) {
    return value["text"];
  }
  if (is("type", 1) && is("number", 0.0) && is("text", "")) {
    // Both members are written even when zero, and their names are what ExpandValue recognises a
    // date-time by.
    return Json{{"day", time["day"]}, {"seconds", time["seconds"]}};
  }
  return value;
}

// A compact value written out as its object; other JSON as it is.
Json ExpandValue(const Json& value) {
  // Starts from the default value's object, so members that the compact form does not mention are
  // present. The kind, null mark and type are then set explicitly and do not depend on those
  // defaults.
  Json full = TheDefaults().value;
  const auto plain = [&](int type) {
    full["storedKind"] = 0;
    full["isNull"] = 0;
    full["type"] = type;
  };
  if (value.is_number()) {
    plain(0);
    full["number"] = value;
    return full;
  }
  if (value.is_string()) {
    plain(4);
    full["number"] = 0.0;
    full["text"] = value;
    return full;
  }
  // The test for an empty object is needed because all_of is true on an empty range: {} would
  // otherwise turn into a date-time of day 0.
  const bool dateTime = value.is_object() && !value.empty() &&
                        std::all_of(value.items().begin(), value.items().end(), [](auto item) {
                          return item.key() == "day" || item.key() == "seconds";
                        });
  if (!dateTime) return value;
  plain(1);
  full["number"] = 0.0;
  // Either part may be left out: {"day": 5} gets seconds 0.
  full["time"]["day"] = value.value("day", Json(0));
  full["time"]["seconds"] = value.value("seconds", Json(0));
  return full;
}

Json Strip(const Json& value, const Json& defaults, bool keepName);

Json StripElements(const Json& list, const Json& elementDefault, bool keepNames) {
  Json out = Json::array();
  // An element equal to its default becomes {} and is not removed, so the number and order of
  // elements stay the same.
  for (const Json& element : list) out.push_back(Strip(element, elementDefault, keepNames));
  return out;
}

// `value` without the members equal to those of `defaults`; values written compactly.
Json Strip(const Json& value, const Json& defaults, bool keepName) {
  if (!value.is_object() || !defaults.is_object()) return value;
  Json out = Json::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string& key = it.key();
    Json member = IsValueMember(key) ? CompactValue(*it) : *it;
    auto known = defaults.find(key);
    // A member without a counterpart in the defaults is kept. With `keepName`, which is set for
    // columns, the name is written even when it equals the default, so a column can still be told
    // by it.
    if (known != defaults.end() && member == *known && !(keepName && key == "name")) continue;
    if (const Json* element = ElementDefault(key); element != nullptr && member.is_array()) {
      out[key] = StripElements(member, *element, key == "columns");
    } else if (key == "histogram" && member.is_object()) {
      // The histogram is stripped against its own default record, so this works whatever the
      // column's default holds in that place.
      out[key] = Strip(member, TheDefaults().histogram, false);
    } else if (member.is_object() && known != defaults.end() && known->is_object() &&
               !IsValueMember(key)) {
      out[key] = Strip(member, *known, false);
    } else if (IsValueMember(key) && member.is_object()) {
      // A value that found no compact form is still shortened, by dropping the members that equal
      // the default value's.
      out[key] = Strip(member, TheDefaults().value, false);
    } else {
      out[key] = std::move(member);
    }
  }
  return out;
}

// A stripped histogram's buckets as short arrays, their shared sqlType and kind hoisted.
void CompactBuckets(Json& histogram) {
  if (!histogram.is_object() || !histogram.contains("buckets")) return;
  Json& buckets = histogram["buckets"];
  if (!buckets.is_array() || buckets.empty()) return;
  const Json& first = buckets[0];
  for (const Json& bucket : buckets) {
    if (!bucket.is_object() || !bucket.contains("low") || !bucket.contains("high")) return;
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
      const std::string& key = it.key();
      if (key != "low" && key != "high" && key != "rowCount" && key != "sqlType" &&
          key != "kindCode") {
        return;  // a bucket of an older version, say: kept as objects
      }
    }
    if (bucket.value("sqlType", Json()) != first.value("sqlType", Json()) ||
        bucket.value("kindCode", Json()) != first.value("kindCode", Json())) {
      return;
    }
  }
  Json rows = Json::array();
  for (const Json& bucket : buckets) {
    const Json low = bucket.value("low", Json());
    const Json high = bucket.value("high", Json());
    const Json count = bucket.value("rowCount", Json(0));
    // Equal bounds are written once: low 7, high 7 and count 3 give [7, 3], while low 7, high 9
    // and count 3 give [7, 9, 3]. The length of a row is thus what tells the two apart.
    rows.push_back(low == high ? Json::array({low, count}) : Json::array({low, high, count}));
  }
  Json compact = Json::object();
  if (first.contains("sqlType")) compact["sqlType"] = first["sqlType"];
  if (first.contains("kindCode")) compact["kindCode"] = first["kindCode"];
  for (auto it = histogram.begin(); it != histogram.end(); ++it) {
    if (it.key() != "buckets") compact[it.key()] = *it;
  }
  compact["buckets"] = std::move(rows);
  // This must come last: `buckets` and `first` refer into the old histogram, which is replaced
  // here.
  histogram = std::move(compact);
}

// Short bucket arrays written out as bucket objects, with the hoisted sqlType and kind.
Json ExpandHistogram(const Json& histogram) {
  if (!histogram.is_object() || !histogram.contains("buckets") ||
      !histogram["buckets"].is_array()) {
    return histogram;
  }
  // One array among the buckets is enough to treat the histogram as compact; with none, it is
  // returned unchanged.
  const bool compact = std::any_of(histogram["buckets"].begin(), histogram["buckets"].end(),
                                   [](const Json& b) { return b.is_array(); });
  if (!compact) return histogram;
  Json out = Json::object();
  for (auto it = histogram.begin(); it != histogram.end(); ++it) {
    // The hoisted members move into the buckets and are left out here, as they are not the
    // histogram's own fields.
    if (it.key() != "sqlType" && it.key() != "kindCode" && it.key() != "buckets") {
      out[it.key()] = *it;
    }
  }
  Json buckets = Json::array();
  for (const Json& row : histogram["buckets"]) {
    if (!row.is_array() || row.size() < 2 || row.size() > 3) {
      buckets.push_back(row);  // the reader names what is wrong with it
      continue;
    }
    Json bucket = Json::object();
    if (histogram.contains("sqlType")) bucket["sqlType"] = histogram["sqlType"];
    if (histogram.contains("kindCode")) bucket["kindCode"] = histogram["kindCode"];
    bucket["low"] = row[0];
    // [7, 3] gives low 7, high 7 and rowCount 3; [7, 9, 3] gives low 7, high 9 and rowCount 3. The
    // count is the last element in both.
    bucket["high"] = row.size() == 3 ? row[1] : row[0];
    bucket["rowCount"] = row.back();
    buckets.push_back(std::move(bucket));
  }
  out["buckets"] = std::move(buckets);
  return out;
}

// Expands every compact form below `json`.
Json Expand(const Json& json) {
  if (json.is_array()) {
    Json out = Json::array();
    for (const Json& element : json) out.push_back(Expand(element));
    return out;
  }
  if (!json.is_object()) return json;
  Json out = Json::object();
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (IsValueMember(it.key())) {
      out[it.key()] = Expand(ExpandValue(*it));
    } else if (it.key() == "histogram") {
      // Rows must become bucket objects first: the values in them are recognised by the names
      // "low" and "high", which a short row does not have.
      out[it.key()] = Expand(ExpandHistogram(*it));
    } else {
      out[it.key()] = Expand(*it);
    }
  }
  return out;
}

// The facts of a column after the designer's fields.
void FactsLast(Json& column) {
  if (!column.is_object()) return;
  for (std::string_view fact : kFactMembers) {
    auto it = column.find(std::string(fact));
    if (it == column.end()) continue;
    // The value is moved out before the erase, which invalidates the iterator. Adding the member
    // again puts it at the end, as ordered_json keeps insertion order, so the facts end up in the
    // order of kFactMembers.
    Json value = std::move(*it);
    column.erase(it);
    column[std::string(fact)] = std::move(value);
  }
}

void Format(const Json& json, int indent, std::string& out);

// `json` on one line ("{"a": 1, "b": [2, 3]}"), or "" when it is longer than `limit`.
std::string OneLine(const Json& json, std::size_t limit) {
  // An empty result can serve as the sign for "too long", because even an empty JSON string is
  // written as two quotes. The length is tested after each part, so a large structure is given up
  // early.
  std::string line;
  if (json.is_object()) {
    line = "{";
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it != json.begin()) line += ", ";
      const std::string member = OneLine(*it, limit);  // never empty unless too long
      if (member.empty()) return std::string();
      line += Json(it.key()).dump() + ": " + member;
      if (line.size() > limit) return std::string();
    }
    return line + "}";
  }
  if (json.is_array()) {
    line = "[";
    for (std::size_t i = 0; i < json.size(); ++i) {
      if (i > 0) line += ", ";
      const std::string element = OneLine(json[i], limit);
      if (element.empty()) return std::string();
      line += element;
      if (line.size() > limit) return std::string();
    }
    return line + "]";
  }
  // Invalid UTF-8 in a string value is replaced by a substitute character; the default handler
  // would throw.
  line = json.dump(-1, ' ', false, Json::error_handler_t::replace);
  return line.size() > limit ? std::string() : line;
}

void Format(const Json& json, int indent, std::string& out) {
  constexpr std::size_t kWidth = 96;
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  // The width left after the indent: 92 at indent 4. Very deep levels, where the indent reaches
  // the full width, still get 16.
  const std::size_t room = kWidth > pad.size() ? kWidth - pad.size() : 16;
  // A scalar or an empty container cannot be broken over lines, so it is written at whatever
  // length it has.
  if (!json.is_structured() || json.empty()) {
    out += OneLine(json, std::string::npos);
    return;
  }
  if (std::string line = OneLine(json, room); !line.empty()) {
    out += line;
    return;
  }
  const std::string inner(static_cast<std::size_t>(indent) + 2, ' ');
  if (json.is_object()) {
    out += "{\n";
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it != json.begin()) out += ",\n";
      out += inner + Json(it.key()).dump() + ": ";
      Format(*it, indent + 2, out);
    }
    out += "\n" + pad + "}";
    return;
  }
  // An array of short elements (the buckets of a histogram) fills its lines.
  const bool packed = std::all_of(json.begin(), json.end(), [](const Json& element) {
    return !element.is_object() && !OneLine(element, 40).empty();
  });
  out += "[\n";
  std::size_t column = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const std::string element = packed ? OneLine(json[i], 40) : std::string();
    if (i > 0) {
      out += ",";
      // The 2 is for the comma and space before the element, the 1 for a comma after it. At column
      // 80 an element of 13 characters still fits (80 + 2 + 13 + 1 = 96), and one of 14 starts a
      // new line.
      if (packed && column + 2 + element.size() + 1 <= kWidth) {
        out += " ";
        column += 2;
      } else {
        out += "\n";
        column = 0;
      }
    }
    // Column 0 means that a line has just begun. The indent is at least 2, so the column is not 0
    // again until the next break.
    if (column == 0) {
      out += inner;
      column = inner.size();
    }
    if (packed) {
      out += element;
      column += element.size();
    } else {
      Format(json[i], indent + 2, out);
    }
  }
  out += "\n" + pad + "]";
}

}  // namespace

Json ShortProjectJson(const Json& complete) {
  Json out = Strip(complete, TheDefaults().project, false);
  out.erase("file");
  Json shortForm = Json::object();
  // ordered_json keeps insertion order, so "file" and "_about" are set before the remaining
  // members are copied. The leading underscore makes ExpandShortForms drop the explanation again.
  shortForm["file"] = "project";
  shortForm["_about"] =
      "A project description in short form: the fields that differ from their defaults, the "
      "designer's choices first in each column and the table's facts (minimum, maximum, "
      "histogram) last, which zelto-project scan rewrites. zelto-project build fills in every "
      "field left out; zelto-project dump shows them all.";
  for (auto it = out.begin(); it != out.end(); ++it) shortForm[it.key()] = *it;
  if (shortForm.contains("grid") && shortForm["grid"].contains("columns")) {
    for (Json& column : shortForm["grid"]["columns"]) {
      // Buckets are compacted after Strip, which has already shortened their bounds and removed
      // default members; a member it leaves beyond the expected ones keeps the buckets as objects.
      if (column.contains("histogram")) CompactBuckets(column["histogram"]);
      FactsLast(column);
    }
  }
  return shortForm;
}

Json ExpandShortForms(const Json& json) {
  if (!json.is_object()) return json;
  Json out = Json::object();
  for (auto it = json.begin(); it != json.end(); ++it) {
    // Members starting with an underscore are dropped at the top level only; deeper ones stay in
    // the result. Complete JSON may be passed too, since full value and bucket objects go through
    // unchanged.
    if (!it.key().empty() && it.key()[0] == '_') continue;
    out[it.key()] = *it;
  }
  return Expand(out);
}

bool IsShortProjectJson(const Json& json) {
  // One member decides and the rest is not looked at, so {} counts as short and an array does not.
  return json.is_object() && !json.contains("reservedText");
}

std::string FormatJson(const Json& json) {
  std::string out;
  // Layout starts at indent 0, and the text ends with a newline: {"a": 1} stays on one line.
  Format(json, 0, out);
  return out + "\n";
}

}  // namespace zelto::project_json
