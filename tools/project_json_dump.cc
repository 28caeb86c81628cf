// Model -> JSON: every record through its field list (model/record_fields.h), and the reading of
// a file's bytes into JSON.
#include "tools/project_json.h"

#include <memory>

#include "model/archive_reader.h"
#include "model/record_fields.h"
#include "tools/json_values.h"

namespace zelto::project_json {

namespace {

// A record's JSON object, one member per field in field-list order.
class JsonDump {
 public:
  template <typename R>
  static Json Of(const R& record, bool withSecrets) {
    // Nested records come through here again with the same `withSecrets`, so the choice made at
    // the top holds at every depth.
    JsonDump dump(withSecrets);
    VisitFields(record, dump);
    return std::move(dump.out_);
  }

  explicit JsonDump(bool withSecrets) : withSecrets_(withSecrets) {}
  Json& out() { return out_; }

  // The archive's storage arguments (model/field_storage.h) do not concern the JSON form; a field
  // listed again is written again in its first place.
  void version(std::uint16_t value, const VersionRule& /*rule*/) { out_["version"] = value; }
  template <typename T, typename... Storage>
  void integer(const char* name, const T& value, const Storage&... /*storage*/) {
    out_[name] = value;
  }
  template <typename Array>
  void integerAt(const char* name, const Array& values, std::size_t index,
                 const IntegerStorage& /*storage*/) {
    // The visit with index 0 writes the whole array as one member; visits with other indexes add
    // nothing.
    if (index == 0) out_[name] = Integers(values);
  }
  template <typename... Storage>
  void number(const char* name, double value, const Storage&... /*storage*/) {
    out_[name] = Number(value);
  }
  template <typename... Storage>
  void text(const char* name, const std::string& value, const Storage&... /*storage*/) {
    out_[name] = Text(value);
  }
  template <typename... Storage>
  void secret(const char* name, const std::string& value, const Storage&... /*storage*/) {
    // An empty secret is written as text even without `withSecrets`, so the omitted marker tells
    // the reader that a value exists.
    if (withSecrets_ || value.empty()) {
      out_[name] = Text(value);
    } else {
      out_[name] = Json{{"omitted", true}};
    }
  }
  template <typename Container, typename... Storage>
  void integers(const char* name, const Container& values, const Storage&... /*storage*/) {
    out_[name] = Integers(values);
  }
  template <typename Container, typename... Storage>
  void texts(const char* name, const Container& values, const Storage&... /*storage*/) {
    out_[name] = Texts(values);
  }
  template <typename R, typename... Storage>
  void record(const char* name, const R& value, const Storage&... /*storage*/) {
    out_[name] = Of(value, withSecrets_);
  }
  template <typename R, typename... Storage>
  void optionalRecord(const char* name, std::uint8_t flag, const R& value,
                      const Storage&... /*storage*/) {
    // A flag of 0 gives null whatever the record holds, so leftover contents of an unused record
    // do not reach the JSON.
    out_[name] = flag != 0 ? Of(value, withSecrets_) : Json(nullptr);
  }
  template <typename Flags, typename Records, typename... Storage>
  void optionalRecordAt(const char* name, const Flags& flags, const Records& values,
                        std::size_t index, const Storage&... /*storage*/) {
    if (index != 0) return;
    Json list = Json::array();
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Unused records become null and are not skipped, which keeps positions and length: flags 1,
      // 0 give [{...}, null]. The build relies on this, as it checks the length and matches
      // entries by index.
      list.push_back(flags[i] != 0 ? Of(values[i], withSecrets_) : Json(nullptr));
    }
    out_[name] = list;
  }
  template <typename R, typename... Storage>
  void owned(const char* name, const std::unique_ptr<R>& value, const Storage&... /*storage*/) {
    out_[name] = value ? Of(*value, withSecrets_) : Json(nullptr);
  }
  template <typename List, typename Layout>
  void records(const char* name, const List& values, const Layout& /*layout*/) {
    Json list = Json::array();
    // An empty pointer is written as null, so the elements after it keep their indexes.
    for (const auto& value : values)
      list.push_back(value ? Of(*value, withSecrets_) : Json(nullptr));
    out_[name] = list;
  }
  template <typename Unplaced>
  void points(const char* name, const C2dMapIconList& points, Unplaced* /*unplaced*/) {
    Json list = Json::array();
    for (const MapPoint& point : points) list.push_back(Of(point, withSecrets_));
    out_[name] = list;
  }
  // Notes are left out of the JSON; the build still accepts a member of that name and drops its
  // text.
  void note(const char* /*name*/) {}

 private:
  bool withSecrets_;
  Json out_;
};

}  // namespace

// These single-record forms take no choice from the caller: a non-empty secret in them would be
// written as omitted.
Json ValueToJson(const SCValue& value) { return JsonDump::Of(value, false); }

Json HistogramToJson(const CZHistogram& histogram) { return JsonDump::Of(histogram, false); }

Json ColumnToJson(const CZeltoColumn& column) { return JsonDump::Of(column, false); }

Json ProjectToJson(const CR7zeltoDoc& project, bool withSecrets) {
  JsonDump dump(withSecrets);
  // Set before the visit because ordered_json keeps insertion order, which puts "file" ahead of
  // the record's own fields.
  dump.out()["file"] = "project";
  VisitFields(project, dump);
  return std::move(dump.out());
}

Json ValueMapToJson(const CMapDocument& map) {
  JsonDump dump(false);
  dump.out()["file"] = "valueMap";
  VisitFields(map, dump);
  return std::move(dump.out());
}

// With a kind given, only that reader is tried and bytes left over are accepted. With an unknown
// kind, a project that uses up the bytes wins, then a value map that does so, and last a project
// with bytes after it. Exceptions other than CArchiveException pass through to the caller.
bool DumpFileBytes(std::string_view bytes, const DumpOptions& options, Json& json,
                   std::string& error) {
  std::string projectError, mapError;
  bool projectWhole = false;
  std::unique_ptr<CR7zeltoDoc> project;
  if (options.kind != FileKind::kValueMap) {
    try {
      // Each attempt makes its own reader, so the value map is read from the first byte again and
      // not from where the project reading stopped.
      ArchiveReader reader(bytes);
      auto doc = std::make_unique<CR7zeltoDoc>();
      doc->readFrom(reader);
      projectWhole = reader.remaining() == 0;
      // Handed over only after the whole read succeeded, so a non-null `project` means a complete
      // document even when bytes remain.
      project = std::move(doc);
    } catch (const CArchiveException& e) {
      projectError = e.what();
    }
    if (project && (projectWhole || options.kind == FileKind::kProject)) {
      json = ProjectToJson(*project, options.withSecrets);
      return true;
    }
  }
  if (options.kind != FileKind::kProject) {
    try {
      ArchiveReader reader(bytes);
      CMapDocument map;
      map.readFrom(reader);
      if (reader.remaining() == 0 || options.kind == FileKind::kValueMap) {
        json = ValueMapToJson(map);
        return true;
      }
      // The map itself was read without an exception here, so the leftover count becomes the
      // reason, for example "12 bytes follow the value map".
      mapError = std::to_string(reader.remaining()) + " bytes follow the value map";
    } catch (const CArchiveException& e) {
      mapError = e.what();
    }
  }
  // Reached with a project only for an unknown kind, since a requested project has already
  // returned above.
  if (project) {  // a project with bytes after it reads better than nothing
    json = ProjectToJson(*project, options.withSecrets);
    return true;
  }
  if (options.kind == FileKind::kProject) {
    error = "not a readable project file: " + projectError;
  } else if (options.kind == FileKind::kValueMap) {
    error = "not a readable value-map file: " + mapError;
  } else {
    // Neither reading gave a result, so both reasons are reported.
    error = "neither a project file (" + projectError + ") nor a value-map file (" + mapError + ")";
  }
  return false;
}

}  // namespace zelto::project_json
