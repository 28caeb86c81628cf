// A text dump of a record of the project and value-map files: one line "path = value" per stored
// field, in the order of its field list (model/record_fields.h). A test compares the dump of a
// read record with the dump of the record it expects in one check, and a failure names every
// field that differs.
#pragma once

#include <charconv>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "model/record_fields.h"

namespace zelto::testing {

class RecordDumper {
 public:
  explicit RecordDumper(std::string prefix, std::string& out)
      : prefix_(std::move(prefix)), out_(out) {}

  // The archive's storage arguments do not concern the dump; a field listed again (stored at
  // another place by other versions) is dumped at its first listing only.
  void version(std::uint16_t value, const VersionRule& /*rule*/) {
    Line("version", std::to_string(value));
  }
  template <typename T, typename... Storage>
  void integer(const char* name, const T& value, const Storage&... /*storage*/) {
    Line(name, std::to_string(+value));
  }
  template <typename Array>
  void integerAt(const char* name, const Array& values, std::size_t index,
                 const IntegerStorage& /*storage*/) {
    if (index == 0) integers(name, values);
  }
  template <typename... Storage>
  void number(const char* name, double value, const Storage&... /*storage*/) {
    char digits[32];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Line(name, std::string(digits, end));
  }
  template <typename... Storage>
  void text(const char* name, const std::string& value, const Storage&... /*storage*/) {
    Line(name, Quoted(value));
  }
  template <typename... Storage>
  void secret(const char* name, const std::string& value, const Storage&... /*storage*/) {
    Line(name, Quoted(value));
  }
  template <typename Container, typename... Storage>
  void integers(const char* name, const Container& values, const Storage&... /*storage*/) {
    std::string list;
    for (const auto& value : values) list += (list.empty() ? "" : " ") + std::to_string(+value);
    Line(name, "[" + list + "]");
  }
  template <typename Container, typename... Storage>
  void texts(const char* name, const Container& values, const Storage&... /*storage*/) {
    std::string list;
    for (const auto& value : values) list += (list.empty() ? "" : " ") + Quoted(value);
    Line(name, "[" + list + "]");
  }
  template <typename R, typename... Storage>
  void record(const char* name, const R& value, const Storage&... /*storage*/) {
    if (!First(name)) return;
    RecordDumper inner(prefix_ + name + ".", out_);
    VisitFields(value, inner);
  }
  template <typename R, typename... Storage>
  void optionalRecord(const char* name, std::uint8_t flag, const R& value,
                      const Storage&... /*storage*/) {
    if (flag != 0) {
      record(name, value);
    } else {
      Line(name, "none");
    }
  }
  template <typename Flags, typename Records, typename... Storage>
  void optionalRecordAt(const char* name, const Flags& flags, const Records& values,
                        std::size_t index, const Storage&... /*storage*/) {
    if (index != 0) return;
    for (std::size_t i = 0; i < values.size(); ++i) {
      optionalRecord(Indexed(name, i).c_str(), static_cast<std::uint8_t>(flags[i]), values[i]);
    }
  }
  template <typename R, typename... Storage>
  void owned(const char* name, const std::unique_ptr<R>& value, const Storage&... /*storage*/) {
    if (value) {
      record(name, *value);
    } else {
      Line(name, "none");
    }
  }
  template <typename List, typename Layout>
  void records(const char* name, const List& values, const Layout& /*layout*/) {
    if (!First(name)) return;
    Put(name, std::to_string(values.size()) + " entries");
    std::size_t i = 0;
    for (const auto& value : values) {
      const std::string entry = Indexed(name, i++);
      if (value) {
        record(entry.c_str(), *value);
      } else {
        Line(entry.c_str(), "none");
      }
    }
  }
  template <typename Unplaced>
  void points(const char* name, const C2dMapIconList& values, Unplaced* /*unplaced*/) {
    if (!First(name)) return;
    Put(name, std::to_string(values.size()) + " entries");
    std::size_t i = 0;
    for (const MapPoint& point : values) record(Indexed(name, i++).c_str(), point);
  }
  void note(const char* /*name*/) {}

 private:
  static std::string Indexed(const char* name, std::size_t index) {
    return std::string(name) + "[" + std::to_string(index) + "]";
  }
  // The bytes in double quotes; quotes, backslashes and bytes outside printable ASCII escaped.
  static std::string Quoted(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (unsigned char c : bytes) {
      if (c == '"' || c == '\\') {
        quoted += '\\';
        quoted += static_cast<char>(c);
      } else if (c < 0x20 || c > 0x7E) {
        quoted += "\\x";
        quoted += kHex[c >> 4];
        quoted += kHex[c & 15];
      } else {
        quoted += static_cast<char>(c);
      }
    }
    return quoted + "\"";
  }
  // True the first time `name` is listed in this record.
  bool First(const char* name) { return seen_.insert(name).second; }
  void Line(const char* name, const std::string& value) {
    if (First(name)) Put(name, value);
  }
  void Put(const char* name, const std::string& value) {
    out_ += prefix_ + name + " = " + value + "\n";
  }

  std::string prefix_;
  std::string& out_;
  std::set<std::string> seen_;
};

// The dump of `record`: "field = value" lines, nested records as "record.field".
template <typename R>
std::string RecordDump(const R& record) {
  std::string out;
  RecordDumper dumper("", out);
  VisitFields(record, dumper);
  return out;
}

}  // namespace zelto::testing
