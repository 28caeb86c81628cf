// The JSON form of the model's values for the designer tools, both ways: byte strings (valid UTF-8
// as JSON strings, other bytes as {"latin1": "..."}, one character per byte), doubles ("nan",
// "inf" and "-inf" for those JSON cannot hold), integer lists; and Fields, the reader of one JSON
// object's members into model fields, which names the field of every failure.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelto::project_json {

using Json = nlohmann::ordered_json;

// A byte string as JSON.
Json Text(const std::string& text);
// A double as JSON.
Json Number(double value);

// Starting from an explicit array makes an empty container come out as [] and not as null.
template <typename Container>
Json Texts(const Container& texts) {
  Json out = Json::array();
  for (const auto& text : texts) out.push_back(Text(text));
  return out;
}

// The cast makes narrow element types, such as 8-bit ones, come out as numbers.
template <typename Container>
Json Integers(const Container& values) {
  Json out = Json::array();
  for (auto value : values) out.push_back(static_cast<std::int64_t>(value));
  return out;
}

// A failure of reading JSON into the model; its text names the field.
struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A value as a short text for messages.
std::string Describe(const Json& value);

// Reads the members of one JSON object into model fields, keeping the path for messages and
// refusing members it was not asked for.
class Fields {
 public:
  // Keeps a reference to the JSON, so the object must outlive this reader. Refusing a non-object
  // here lets the other methods look up members without checking again.
  Fields(const Json& json, std::string path) : json_(json), path_(std::move(path)) {
    if (!json_.is_object()) fail("", "expected an object, found " + Describe(json_));
  }

  std::string at(const std::string& name) const {
    return path_.empty() ? name : path_ + "." + name;
  }

  // An empty name blames the object itself, shown by its path or as "(top level)"; otherwise path
  // "a" and name "b" give "a.b: problem".
  [[noreturn]] void fail(const std::string& name, const std::string& problem) const {
    std::string where = name.empty() ? (path_.empty() ? "(top level)" : path_) : at(name);
    throw JsonError(where + ": " + problem);
  }

  // Records the name even when the member is absent, since finish() needs to know what was asked
  // for. The pointer leads into the caller's JSON, and a member holding JSON null is still
  // returned as present.
  const Json* member(const char* name) {
    known_.insert(name);
    auto it = json_.find(name);
    return it == json_.end() ? nullptr : &*it;
  }

  // An absent member leaves out unchanged, so a default set beforehand survives; an explicit null
  // is an error. text() and number() behave the same way.
  template <typename T>
  void integer(const char* name, T& out) {
    if (const Json* v = member(name)) out = IntegerValue<T>(*v, at(name));
  }

  void text(const char* name, std::string& out) {
    if (const Json* v = member(name)) out = TextValue(*v, at(name));
  }

  void number(const char* name, double& out) {
    if (const Json* v = member(name)) out = NumberValue(*v, at(name));
  }

  // The array must have exactly N elements. Elements are written as they are read, so a failure at
  // [2] leaves the first two already replaced.
  template <typename T, std::size_t N>
  void integers(const char* name, std::array<T, N>& out) {
    const Json* v = member(name);
    if (v == nullptr) return;
    CheckArray(*v, at(name), N);
    for (std::size_t i = 0; i < N; ++i) {
      out[i] = IntegerValue<T>((*v)[i], at(name) + "[" + std::to_string(i) + "]");
    }
  }

  // A present member replaces the whole list, and [] empties it; an absent one keeps the old
  // contents.
  template <typename T>
  void integerList(const char* name, std::vector<T>& out) {
    const Json* v = member(name);
    if (v == nullptr) return;
    CheckArray(*v, at(name), 0);
    out.clear();
    for (std::size_t i = 0; i < v->size(); ++i) {
      out.push_back(IntegerValue<T>((*v)[i], at(name) + "[" + std::to_string(i) + "]"));
    }
  }

  // Strings are collected first, so a bad element throws before out is touched. For a container
  // other than a vector of strings, fixedSize must equal its size, because the copy below indexes
  // values by out's size.
  template <typename Container>
  void texts(const char* name, Container& out, std::size_t fixedSize) {
    const Json* v = member(name);
    if (v == nullptr) return;
    CheckArray(*v, at(name), fixedSize);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < v->size(); ++i) {
      values.push_back(TextValue((*v)[i], at(name) + "[" + std::to_string(i) + "]"));
    }
    if constexpr (std::is_same_v<Container, std::vector<std::string>>) {
      out = std::move(values);
    } else {
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = values[i];
    }
  }

  // An object member, or null when absent (or JSON null when `nullable`).
  const Json* object(const char* name, bool nullable = false) {
    // With nullable, null reads like an absent member; without it, null fails as a non-object.
    const Json* v = member(name);
    if (v == nullptr || (nullable && v->is_null())) return nullptr;
    if (!v->is_object()) fail(name, "expected an object, found " + Describe(*v));
    return v;
  }

  const Json* array(const char* name) {
    const Json* v = member(name);
    if (v == nullptr) return nullptr;
    CheckArray(*v, at(name), 0);
    return v;
  }

  // Refuses members that no field took.
  void finish() const {
    // Call this after the last read: a member asked for later would still count as unknown here.
    // It stops at the first unknown one.
    for (auto it = json_.begin(); it != json_.end(); ++it) {
      if (known_.count(it.key()) == 0) fail(it.key(), "unknown member");
    }
  }

  template <typename T>
  static T IntegerValue(const Json& v, const std::string& where) {
    if (!v.is_number_integer()) {
      // Whole numbers written as floats are accepted, so 3.0 reads as 3 while 2.5 is refused. The
      // 1e15 bound keeps the cast exact and shuts out infinity, and the recursive call gets a true
      // integer, so it goes one level deep.
      if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() &&
          std::fabs(v.get<double>()) < 1e15) {
        return IntegerValue<T>(Json(static_cast<std::int64_t>(v.get<double>())), where);
      }
      throw JsonError(where + ": expected an integer, found " + Describe(v));
    }
    constexpr std::int64_t lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
    constexpr std::uint64_t hi = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    bool inRange;
    // Unsigned values are compared as unsigned, since one above the signed 64-bit maximum would
    // turn negative if read as signed.
    if (v.is_number_unsigned()) {
      inRange = v.get<std::uint64_t>() <= hi;
    } else {
      std::int64_t n = v.get<std::int64_t>();
      // Negative numbers are settled by lo before the cast, which would turn -1 into a huge value.
      // For an 8-bit unsigned T, -1 fails against lo 0 and 256 fails against hi 255.
      inRange = n >= lo && (n < 0 || static_cast<std::uint64_t>(n) <= hi);
    }
    if (!inRange) {
      throw JsonError(where + ": " + Describe(v) + " is outside " + std::to_string(lo) + ".." +
                      std::to_string(hi));
    }
    return v.is_number_unsigned() ? static_cast<T>(v.get<std::uint64_t>())
                                  : static_cast<T>(v.get<std::int64_t>());
  }

  static std::string TextValue(const Json& v, const std::string& where) {
    if (v.is_string()) return v.get<std::string>();
    // contains() must come before the lookup, because indexing a const object by a missing key is
    // undefined.
    if (v.is_object() && v.size() == 1 && v.contains("latin1") && v["latin1"].is_string()) {
      // One byte per character U+0000..U+00FF.
      std::string utf8 = v["latin1"].get<std::string>();
      std::string bytes;
      for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
          bytes.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
          // The lead byte's low two bits become the top bits of the result: C3 A9 gives (3 << 6) |
          // 0x29 = 0xE9, and C2 A0 gives 0xA0.
          bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (utf8[i + 1] & 0x3F)));
          // Skips the continuation byte, which would otherwise be taken for a lead byte and
          // refused.
          ++i;
        } else {
          throw JsonError(where + ".latin1: holds a character above U+00FF");
        }
      }
      return bytes;
    }
    if (v.is_object() && v.contains("omitted")) {
      throw JsonError(where +
                      ": the value was left out of the dump; dump with --with-secrets "
                      "or write the value here");
    }
    throw JsonError(where + ": expected a string, found " + Describe(v));
  }

  // Integers are widened to double; the three special spellings must match exactly, so "NaN" is
  // refused.
  static double NumberValue(const Json& v, const std::string& where) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
      std::string s = v.get<std::string>();
      if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
      if (s == "inf") return std::numeric_limits<double>::infinity();
      if (s == "-inf") return -std::numeric_limits<double>::infinity();
    }
    throw JsonError(where + ": expected a number, found " + Describe(v));
  }

  // A fixedSize of 0 means any length, so this check cannot demand an empty array.
  static void CheckArray(const Json& v, const std::string& where, std::size_t fixedSize) {
    if (!v.is_array()) throw JsonError(where + ": expected an array, found " + Describe(v));
    if (fixedSize != 0 && v.size() != fixedSize) {
      throw JsonError(where + ": expected " + std::to_string(fixedSize) + " elements, found " +
                      std::to_string(v.size()));
    }
  }

 private:
  const Json& json_;
  std::string path_;
  // Names passed to member(), whether present or not; finish() compares the object's keys with
  // them.
  std::set<std::string> known_;
};

}  // namespace zelto::project_json
