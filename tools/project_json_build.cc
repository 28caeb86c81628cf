// JSON -> model: every record through its field list (model/record_fields.h), and the building of
// a file's bytes from JSON.
#include "tools/project_json.h"

#include <memory>

#include "model/map_document_writer.h"
#include "model/project_writer.h"
#include "model/record_fields.h"
#include "tools/json_values.h"

namespace zelto::project_json {

namespace {

// Reads a record's fields from one JSON object; members that are absent keep the field's value.
class JsonBuild {
 public:
  // Reads `record` from `json` at `path` and refuses members that no field took.
  template <typename R>
  static void Into(const Json& json, const std::string& path, R& record) {
    // `finish` has to follow the field visit, because a member counts as unknown only once the
    // fields have had their chance to take it. The path goes down with the record, so that an
    // error deep inside names the whole route to the field.
    JsonBuild build(json, path);
    VisitFields(record, build);
    build.fields_.finish();
  }

  JsonBuild(const Json& json, std::string path) : fields_(json, std::move(path)) {}
  Fields& fields() { return fields_; }

  // The archive's storage arguments (model/field_storage.h) do not concern the JSON form; a field
  // listed again is read again from the same member.
  void version(std::uint16_t& out, const VersionRule& /*rule*/) { fields_.integer("version", out); }
  template <typename T, typename... Storage>
  void integer(const char* name, T& out, const Storage&... /*storage*/) {
    fields_.integer(name, out);
  }
  template <typename T, std::size_t N>
  void integerAt(const char* name, std::array<T, N>& out, std::size_t index,
                 const IntegerStorage& /*storage*/) {
    // The JSON keeps the array as one member, so the visit with index 0 reads it whole and visits
    // with other indexes do nothing.
    if (index == 0) fields_.integers(name, out);
  }
  template <typename... Storage>
  void number(const char* name, double& out, const Storage&... /*storage*/) {
    fields_.number(name, out);
  }
  template <typename... Storage>
  void text(const char* name, std::string& out, const Storage&... /*storage*/) {
    fields_.text(name, out);
  }
  template <typename... Storage>
  void secret(const char* name, std::string& out, const Storage&... /*storage*/) {
    // There is no branch for the {"omitted": true} form: the member goes through the ordinary text
    // reading, and that is how a build comes to refuse it.
    fields_.text(name, out);
  }
  template <typename T, std::size_t N, typename... Storage>
  void integers(const char* name, std::array<T, N>& out, const Storage&... /*storage*/) {
    fields_.integers(name, out);
  }
  template <typename T, typename... Storage>
  void integers(const char* name, std::vector<T>& out, const Storage&... /*storage*/) {
    fields_.integerList(name, out);
  }
  template <std::size_t N, typename... Storage>
  void texts(const char* name, std::array<std::string, N>& out, const Storage&... /*storage*/) {
    fields_.texts(name, out, N);
  }
  template <typename... Storage>
  void texts(const char* name, std::vector<std::string>& out, const Storage&... /*storage*/) {
    fields_.texts(name, out, 0);
  }
  template <typename R, typename... Storage>
  void record(const char* name, R& out, const Storage&... /*storage*/) {
    if (const Json* v = fields_.object(name)) Into(*v, fields_.at(name), out);
  }
  template <typename R, typename... Storage>
  void optionalRecord(const char* name, std::uint8_t /*flag*/, R& out,
                      const Storage&... /*storage*/) {
    // The flag comes by value and is ignored, so filling the record here does not mark it as
    // present; that depends on whatever sets the flag.
    if (const Json* v = fields_.object(name, true)) Into(*v, fields_.at(name), out);
  }
  template <typename Flags, typename R, std::size_t N, typename... Storage>
  void optionalRecordAt(const char* name, const Flags& /*flags*/, std::array<R, N>& out,
                        std::size_t index, const Storage&... /*storage*/) {
    if (index != 0) return;
    const Json* list = fields_.member(name);
    if (list == nullptr) return;
    // The length check must come before the loop, because operator[] on a const Json does not
    // check its index. A null entry leaves the record at that index as it was.
    Fields::CheckArray(*list, fields_.at(name), N);
    for (std::size_t i = 0; i < N; ++i) {
      if (!(*list)[i].is_null()) Into((*list)[i], Element(name, i), out[i]);
    }
  }
  template <typename R, typename... Storage>
  void owned(const char* name, std::unique_ptr<R>& out, const Storage&... /*storage*/) {
    // There are three cases: an absent member keeps the current object, null drops it, and a value
    // replaces it with a new R. Members missing from that value therefore take R's defaults, not
    // what the old object held.
    const Json* v = fields_.member(name);
    if (v == nullptr) return;
    if (v->is_null()) {
      out.reset();
    } else {
      out = std::make_unique<R>();
      Into(*v, fields_.at(name), *out);
    }
  }
  template <typename Pointer, typename Layout>
  void records(const char* name, std::vector<Pointer>& out, const Layout& layout) {
    const char* limit = CountLimit(layout);
    const Json* list = fields_.array(name);
    if (list == nullptr) return;
    // Checked before the old elements are cleared. A null `limit` means that the layout sets no
    // bound; otherwise 65535 elements pass and 65536 are refused.
    if (limit != nullptr && list->size() > 0xFFFF) fields_.fail(name, limit);
    out.clear();
    for (std::size_t i = 0; i < list->size(); ++i) {
      // Building the pointer from a plain `new` lets the same code fill vectors of unique_ptr and
      // of shared_ptr.
      Pointer item(new typename Pointer::element_type());
      Into((*list)[i], Element(name, i), *item);
      out.push_back(std::move(item));
    }
  }
  template <typename Unplaced>
  void points(const char* name, C2dMapIconList& out, Unplaced* /*unplaced*/) {
    const Json* list = fields_.array(name);
    if (list == nullptr) return;
    out.clear();
    if (list->size() > 0xFFFF) fields_.fail(name, "a value map holds at most 65535 entries");
    for (std::size_t i = 0; i < list->size(); ++i) {
      // A point is read completely before it goes into the list, since its key is needed to look
      // for an earlier one. `p` stays alive for that test, so that the message carries the path of
      // the repeated entry.
      JsonBuild p((*list)[i], Element(name, i));
      MapPoint point;
      VisitFields(point, p);
      p.fields_.finish();
      if (out.find(point.key) != nullptr) p.fields_.fail("key", "repeats an earlier key");
      out.insert(std::move(point));
    }
  }
  void note(const char* name) {
    // The text is read and dropped. Asking for it is what makes the member a known one, which
    // `finish` would otherwise refuse.
    std::string ignored;
    fields_.text(name, ignored);
  }

  // Refuses a "file" member other than `expected`.
  void checkFile(const char* expected) {
    // An absent member passes. Looking it up also marks "file" as taken, although it belongs to no
    // field of the record.
    if (const Json* v = fields_.member("file")) {
      if (!v->is_string() || v->get<std::string>() != expected) {
        fields_.fail("file", std::string("expected \"") + expected + "\", found " + Describe(*v));
      }
    }
  }

 private:
  // With the path "grid", Element("columns", 2) gives "grid.columns[2]".
  std::string Element(const char* name, std::size_t i) const {
    return fields_.at(name) + "[" + std::to_string(i) + "]";
  }

  Fields fields_;
};

template <typename R>
void TopLevelInto(const Json& json, const char* file, R& record) {
  // "file" is tested before the fields are visited, so JSON of the other kind is reported as such
  // and not through the first field that does not fit.
  JsonBuild build(json, "");
  build.checkFile(file);
  VisitFields(record, build);
  build.fields().finish();
}

template <typename Read>
bool Guard(Read read, std::string& error) {
  // Fields are written straight into the target while reading, so a failure can leave it partly
  // filled; callers should drop it when this returns false. Exceptions of other types pass
  // through.
  try {
    read();
    return true;
  } catch (const JsonError& e) {
    error = e.what();
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
  }
  return false;
}

}  // namespace

bool ProjectFromJson(const Json& json, CR7zeltoDoc& project, std::string& error) {
  return Guard([&] { TopLevelInto(json, "project", project); }, error);
}

bool ValueMapFromJson(const Json& json, CMapDocument& map, std::string& error) {
  return Guard([&] { TopLevelInto(json, "valueMap", map); }, error);
}

bool ColumnFromJson(const Json& json, CZeltoColumn& column, std::string& error) {
  return Guard([&] { JsonBuild::Into(json, "", column); }, error);
}

// The JSON becomes a model, the model becomes bytes, and the bytes are read again to see what they
// really hold. Differences do not fail the build: they are appended to `warnings`, which is not
// cleared first.
bool BuildFileBytes(const Json& json, std::string& bytes, std::string& error,
                    std::vector<std::string>& warnings) {
  if (!json.is_object()) {
    error = "(top level): expected an object";
    return false;
  }
  bool isMap;
  auto file = json.find("file");
  if (file != json.end()) {
    if (*file == "project") {
      isMap = false;
    } else if (*file == "valueMap") {
      isMap = true;
    } else {
      error = "file: expected \"project\" or \"valueMap\", found " + Describe(*file);
      return false;
    }
  } else {
    isMap = json.contains("points");
  }

  // The comparison starts from the filled model and not from the input, so that fields left out of
  // the input, which took their defaults, do not show up as differences.
  Json intended;
  if (isMap) {
    CMapDocument map;
    if (!ValueMapFromJson(json, map, error)) return false;
    bytes = MapDocumentBytes(map);
    intended = ValueMapToJson(map);
  } else {
    CR7zeltoDoc project;
    if (!ProjectFromJson(json, project, error)) return false;
    bytes = ProjectFileBytes(project);
    intended = ProjectToJson(project, true);
  }

  // Read the bytes back: what the chosen versions cannot hold shows as a difference.
  Json back;
  std::string readError;
  DumpOptions options;
  // The kind is known here, so the reader is told it and does not have to find it from the bytes.
  // Secrets are shown on both sides; with the omitted marker in their place, a password changed by
  // the writing would go unnoticed.
  options.kind = isMap ? FileKind::kValueMap : FileKind::kProject;
  options.withSecrets = true;
  if (!DumpFileBytes(bytes, options, back, readError)) {
    // A record version the readers do not know: the file would load nowhere.
    error = "the written file does not read back: " + readError;
    bytes.clear();
    return false;
  }
  for (const std::string& difference : Differences(intended, back)) {
    warnings.push_back(difference + " (what the file holds when read)");
  }
  return true;
}

}  // namespace zelto::project_json
