#include "tools/project_json.h"

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include "model/archive_reader.h"
#include "model/map_document_writer.h"
#include "model/project_writer.h"

namespace zelto::project_json {

namespace {

// ---------------------------------------------------------------------------------------------
// Model -> JSON

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += 1 + extra;
  }
  return true;
}

Json Text(const std::string& text) {
  if (IsValidUtf8(text)) return text;
  std::string latin1;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      latin1.push_back(ch);
    } else {
      latin1.push_back(static_cast<char>(0xC0 | (c >> 6)));
      latin1.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  Json out = Json::object();
  out["latin1"] = latin1;
  return out;
}

Json Number(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return value;
}

template <typename Container>
Json Texts(const Container& texts) {
  Json out = Json::array();
  for (const auto& text : texts) out.push_back(Text(text));
  return out;
}

template <typename Container>
Json Integers(const Container& values) {
  Json out = Json::array();
  for (auto value : values) out.push_back(static_cast<std::int64_t>(value));
  return out;
}

Json TimeToJson(const ZTime& time) {
  Json out;
  out["version"] = time.version;
  out["day"] = time.day;
  out["seconds"] = time.seconds;
  return out;
}

Json FontToJson(const CSerialFont& font) {
  Json out;
  out["version"] = font.version;
  out["height"] = font.height;
  out["width"] = font.width;
  out["escapement"] = font.escapement;
  out["orientation"] = font.orientation;
  out["weight"] = font.weight;
  out["italic"] = font.italic;
  out["underline"] = font.underline;
  out["strikeOut"] = font.strikeOut;
  out["charSet"] = font.charSet;
  out["outPrecision"] = font.outPrecision;
  out["clipPrecision"] = font.clipPrecision;
  out["quality"] = font.quality;
  out["pitchAndFamily"] = font.pitchAndFamily;
  out["faceName"] = Text(font.faceName);
  return out;
}

Json OptionalFont(std::uint8_t flag, const CSerialFont& font) {
  return flag != 0 ? FontToJson(font) : Json(nullptr);
}

Json BucketToJson(const CZBucket& bucket) {
  Json out;
  out["version"] = bucket.version;
  out["sqlType"] = bucket.sqlType;
  out["low"] = ValueToJson(bucket.low);
  out["high"] = ValueToJson(bucket.high);
  out["rowCount"] = bucket.rowCount;
  out["kindCode"] = bucket.kindCode;
  return out;
}

Json ConnectionToJson(const CZeltoConnection& c, bool withSecrets) {
  Json out;
  out["version"] = c.version;
  out["dataSource"] = Text(c.dataSource);
  out["userId"] = Text(c.userId);
  if (withSecrets || c.password.empty()) {
    out["password"] = Text(c.password);
  } else {
    out["password"] = Json{{"omitted", true}};
  }
  out["tableName"] = Text(c.tableName);
  out["restriction"] = Text(c.restriction);
  out["orderBy"] = Text(c.orderBy);
  out["connectOption"] = c.connectOption;
  out["passwordStored"] = c.passwordStored;
  return out;
}

Json GridToJson(const CZeltoGrid& g, bool withSecrets) {
  Json out;
  out["version"] = g.version;
  out["reservedWords"] = Integers(g.reservedWords);
  out["reservedBytes"] = Integers(g.reservedBytes);
  out["reservedLongs"] = Integers(g.reservedLongs);
  out["rowLimit"] = g.rowLimit;
  out["minimumRank"] = g.minimumRank;
  out["reservedGridText"] = Text(g.reservedGridText);
  out["displayFlagsDefault"] = g.displayFlagsDefault;
  out["headingAlignmentDefault"] = g.headingAlignmentDefault;
  out["fontFlags"] = Integers(g.fontFlags);
  Json fonts = Json::array();
  for (std::size_t i = 0; i < g.fonts.size(); ++i) fonts.push_back(OptionalFont(g.fontFlags[i], g.fonts[i]));
  out["fonts"] = fonts;
  out["connection"] = ConnectionToJson(g.connection, withSecrets);
  Json columns = Json::array();
  for (const auto& column : g.columns) columns.push_back(column ? ColumnToJson(*column) : Json(nullptr));
  out["columns"] = columns;
  out["nullScoreDefault"] = g.nullScoreDefault;
  out["reservedByte7"] = g.reservedByte7;
  out["preselectMinimum"] = g.preselectMinimum;
  out["alignmentDefaultNumeric"] = g.alignmentDefaultNumeric;
  out["alignmentDefaultOther"] = g.alignmentDefaultOther;
  out["precisionDefaults"] = Integers(g.precisionDefaults);
  return out;
}

Json GradesToJson(const CGrades& grades) {
  Json out;
  out["version"] = grades.version;
  out["symbolBaseName"] = Text(grades.symbolBaseName);
  out["symbolExtension"] = Text(grades.symbolExtension);
  Json symbols = Json::array();
  for (const auto& s : grades.symbols) {
    if (!s) {
      symbols.push_back(nullptr);
      continue;
    }
    Json symbol;
    symbol["version"] = s->version;
    symbol["reservedByte"] = s->reservedByte;
    symbol["reservedLong1"] = s->reservedLong1;
    symbol["reservedLong2"] = s->reservedLong2;
    symbol["threshold"] = s->threshold;
    symbol["reservedWord"] = s->reservedWord;
    symbol["font"] = FontToJson(s->font);
    symbols.push_back(symbol);
  }
  out["symbols"] = symbols;
  return out;
}

// ---------------------------------------------------------------------------------------------
// JSON -> model

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Describe(const Json& value) {
  std::string text = value.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// Reads the members of one JSON object into model fields, keeping the path for messages and
// refusing members it was not asked for.
class Fields {
 public:
  Fields(const Json& json, std::string path) : json_(json), path_(std::move(path)) {
    if (!json_.is_object()) fail("", "expected an object, found " + Describe(json_));
  }

  std::string at(const std::string& name) const {
    return path_.empty() ? name : path_ + "." + name;
  }

  [[noreturn]] void fail(const std::string& name, const std::string& problem) const {
    std::string where = name.empty() ? (path_.empty() ? "(top level)" : path_) : at(name);
    throw JsonError(where + ": " + problem);
  }

  const Json* member(const char* name) {
    known_.insert(name);
    auto it = json_.find(name);
    return it == json_.end() ? nullptr : &*it;
  }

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

  template <typename T, std::size_t N>
  void integers(const char* name, std::array<T, N>& out) {
    const Json* v = member(name);
    if (v == nullptr) return;
    CheckArray(*v, at(name), N);
    for (std::size_t i = 0; i < N; ++i) {
      out[i] = IntegerValue<T>((*v)[i], at(name) + "[" + std::to_string(i) + "]");
    }
  }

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
    for (auto it = json_.begin(); it != json_.end(); ++it) {
      if (known_.count(it.key()) == 0) fail(it.key(), "unknown member");
    }
  }

  template <typename T>
  static T IntegerValue(const Json& v, const std::string& where) {
    if (!v.is_number_integer()) {
      if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() &&
          std::fabs(v.get<double>()) < 1e15) {
        return IntegerValue<T>(Json(static_cast<std::int64_t>(v.get<double>())), where);
      }
      throw JsonError(where + ": expected an integer, found " + Describe(v));
    }
    constexpr std::int64_t lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
    constexpr std::uint64_t hi = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    bool inRange;
    if (v.is_number_unsigned()) {
      inRange = v.get<std::uint64_t>() <= hi;
    } else {
      std::int64_t n = v.get<std::int64_t>();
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
    if (v.is_object() && v.size() == 1 && v.contains("latin1") && v["latin1"].is_string()) {
      // One byte per character U+0000..U+00FF.
      std::string utf8 = v["latin1"].get<std::string>();
      std::string bytes;
      for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
          bytes.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
          bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (utf8[i + 1] & 0x3F)));
          ++i;
        } else {
          throw JsonError(where + ".latin1: holds a character above U+00FF");
        }
      }
      return bytes;
    }
    if (v.is_object() && v.contains("omitted")) {
      throw JsonError(where + ": the value was left out of the dump; dump with --with-secrets "
                              "or write the value here");
    }
    throw JsonError(where + ": expected a string, found " + Describe(v));
  }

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
  std::set<std::string> known_;
};

void TimeFromJson(const Json& json, const std::string& path, ZTime& time) {
  Fields f(json, path);
  f.integer("version", time.version);
  f.integer("day", time.day);
  f.integer("seconds", time.seconds);
  f.finish();
}

void ValueFromJson(const Json& json, const std::string& path, SCValue& value) {
  Fields f(json, path);
  f.integer("version", value.version);
  f.integer("storedKind", value.storedKind);
  f.integer("isNull", value.isNull);
  f.integer("type", value.type);
  f.number("number", value.number);
  f.text("text", value.text);
  if (const Json* t = f.object("time")) TimeFromJson(*t, f.at("time"), value.time);
  f.finish();
}

void FontFromJson(const Json& json, const std::string& path, CSerialFont& font) {
  Fields f(json, path);
  f.integer("version", font.version);
  f.integer("height", font.height);
  f.integer("width", font.width);
  f.integer("escapement", font.escapement);
  f.integer("orientation", font.orientation);
  f.integer("weight", font.weight);
  f.integer("italic", font.italic);
  f.integer("underline", font.underline);
  f.integer("strikeOut", font.strikeOut);
  f.integer("charSet", font.charSet);
  f.integer("outPrecision", font.outPrecision);
  f.integer("clipPrecision", font.clipPrecision);
  f.integer("quality", font.quality);
  f.integer("pitchAndFamily", font.pitchAndFamily);
  f.text("faceName", font.faceName);
  f.finish();
}

void HistogramFromJson(const Json& json, const std::string& path, CZHistogram& histogram) {
  Fields f(json, path);
  f.integer("version", histogram.version);
  // A remark that init and scan leave for the designer (counts split or capped, values cut).
  std::string note;
  f.text("note", note);
  if (const Json* buckets = f.array("buckets")) {
    if (buckets->size() > 0xFFFF) f.fail("buckets", "a histogram holds at most 65535 buckets");
    histogram.buckets.clear();
    for (std::size_t i = 0; i < buckets->size(); ++i) {
      std::string where = f.at("buckets") + "[" + std::to_string(i) + "]";
      Fields b((*buckets)[i], where);
      auto bucket = std::make_unique<CZBucket>();
      b.integer("version", bucket->version);
      b.integer("sqlType", bucket->sqlType);
      if (const Json* v = b.object("low")) ValueFromJson(*v, b.at("low"), bucket->low);
      if (const Json* v = b.object("high")) ValueFromJson(*v, b.at("high"), bucket->high);
      b.integer("rowCount", bucket->rowCount);
      b.integer("kindCode", bucket->kindCode);
      b.finish();
      histogram.buckets.push_back(std::move(bucket));
    }
  }
  f.finish();
}

void ColumnFields(const Json& json, const std::string& path, CZeltoColumn& c) {
  Fields f(json, path);
  f.integer("version", c.version);
  f.text("name", c.name);
  f.text("dataTypeName", c.dataTypeName);
  f.integer("sqlType", c.sqlType);
  f.text("heading", c.heading);
  f.integer("reservedWidth", c.reservedWidth);
  f.text("formatName", c.formatName);
  f.integer("alignment", c.alignment);
  f.text("targetText", c.targetText);
  f.integer("importance", c.importance);
  f.number("exponent", c.exponent);
  f.text("targetKindName", c.targetKindName);
  f.text("valueMapName", c.valueMapName);
  f.integer("displayFlags", c.displayFlags);
  f.integer("precision", c.precision);
  f.integer("reservedValue1", c.reservedValue1);
  f.integer("reservedValue2", c.reservedValue2);
  f.integer("headingAlignment", c.headingAlignment);
  f.integer("reservedValue3", c.reservedValue3);
  f.integer("inputWidth", c.inputWidth);
  f.text("valueMapDirectory", c.valueMapDirectory);
  f.integer("fontFlag1", c.fontFlag1);
  if (const Json* v = f.object("font1", true)) FontFromJson(*v, f.at("font1"), c.font1);
  f.integer("fontFlag2", c.fontFlag2);
  if (const Json* v = f.object("font2", true)) FontFromJson(*v, f.at("font2"), c.font2);
  f.texts("reservedList", c.reservedList, 0);
  if (const Json* v = f.object("minimum")) ValueFromJson(*v, f.at("minimum"), c.minimum);
  if (const Json* v = f.object("maximum")) ValueFromJson(*v, f.at("maximum"), c.maximum);
  f.integer("linkKind", c.linkKind);
  f.text("linkColumnName", c.linkColumnName);
  f.text("linkAddress", c.linkAddress);
  f.integer("showTargetInput", c.showTargetInput);
  if (const Json* v = f.member("histogram")) {
    if (v->is_null()) {
      c.histogram.reset();
    } else {
      c.histogram = std::make_unique<CZHistogram>();
      HistogramFromJson(*v, f.at("histogram"), *c.histogram);
    }
  }
  if (const Json* v = f.object("reservedMinimum")) ValueFromJson(*v, f.at("reservedMinimum"), c.reservedMinimum);
  if (const Json* v = f.object("reservedMaximum")) ValueFromJson(*v, f.at("reservedMaximum"), c.reservedMaximum);
  f.integer("reservedFlag1", c.reservedFlag1);
  f.integer("reservedFlag2", c.reservedFlag2);
  f.integer("tableDisplayMode", c.tableDisplayMode);
  f.integer("nullScore", c.nullScore);
  f.text("detailPageName", c.detailPageName);
  f.integer("histogramDisabled", c.histogramDisabled);
  f.integer("reservedWord", c.reservedWord);
  f.text("targetFrame", c.targetFrame);
  f.integer("showImportanceInput", c.showImportanceInput);
  f.integer("bestOf", c.bestOf);
  f.integer("operatorSet", c.operatorSet);
  f.integer("operatorCode", c.operatorCode);
  f.integer("reservedWord2", c.reservedWord2);
  f.integer("valueListFilter", c.valueListFilter);
  f.integer("repeated", c.repeated);
  f.finish();
}

void ConnectionFromJson(const Json& json, const std::string& path, CZeltoConnection& c) {
  Fields f(json, path);
  f.integer("version", c.version);
  f.text("dataSource", c.dataSource);
  f.text("userId", c.userId);
  f.text("password", c.password);
  f.text("tableName", c.tableName);
  f.text("restriction", c.restriction);
  f.text("orderBy", c.orderBy);
  f.integer("connectOption", c.connectOption);
  f.integer("passwordStored", c.passwordStored);
  f.finish();
}

void GridFromJson(const Json& json, const std::string& path, CZeltoGrid& g) {
  Fields f(json, path);
  f.integer("version", g.version);
  f.integers("reservedWords", g.reservedWords);
  f.integers("reservedBytes", g.reservedBytes);
  f.integers("reservedLongs", g.reservedLongs);
  f.integer("rowLimit", g.rowLimit);
  f.integer("minimumRank", g.minimumRank);
  f.text("reservedGridText", g.reservedGridText);
  f.integer("displayFlagsDefault", g.displayFlagsDefault);
  f.integer("headingAlignmentDefault", g.headingAlignmentDefault);
  f.integers("fontFlags", g.fontFlags);
  if (const Json* fonts = f.member("fonts")) {
    Fields::CheckArray(*fonts, f.at("fonts"), g.fonts.size());
    for (std::size_t i = 0; i < g.fonts.size(); ++i) {
      if (!(*fonts)[i].is_null()) {
        FontFromJson((*fonts)[i], f.at("fonts") + "[" + std::to_string(i) + "]", g.fonts[i]);
      }
    }
  }
  if (const Json* v = f.object("connection")) ConnectionFromJson(*v, f.at("connection"), g.connection);
  if (const Json* columns = f.array("columns")) {
    g.columns.clear();
    for (std::size_t i = 0; i < columns->size(); ++i) {
      auto column = std::make_shared<CZeltoColumn>();
      ColumnFields((*columns)[i], f.at("columns") + "[" + std::to_string(i) + "]", *column);
      g.columns.push_back(std::move(column));
    }
  }
  f.integer("nullScoreDefault", g.nullScoreDefault);
  f.integer("reservedByte7", g.reservedByte7);
  f.integer("preselectMinimum", g.preselectMinimum);
  f.integer("alignmentDefaultNumeric", g.alignmentDefaultNumeric);
  f.integer("alignmentDefaultOther", g.alignmentDefaultOther);
  f.integers("precisionDefaults", g.precisionDefaults);
  f.finish();
}

void GradesFromJson(const Json& json, const std::string& path, CGrades& grades) {
  Fields f(json, path);
  f.integer("version", grades.version);
  f.text("symbolBaseName", grades.symbolBaseName);
  f.text("symbolExtension", grades.symbolExtension);
  if (const Json* symbols = f.array("symbols")) {
    grades.symbols.clear();
    for (std::size_t i = 0; i < symbols->size(); ++i) {
      Fields s((*symbols)[i], f.at("symbols") + "[" + std::to_string(i) + "]");
      auto symbol = std::make_shared<CGradeSymbol>();
      s.integer("version", symbol->version);
      s.integer("reservedByte", symbol->reservedByte);
      s.integer("reservedLong1", symbol->reservedLong1);
      s.integer("reservedLong2", symbol->reservedLong2);
      s.integer("threshold", symbol->threshold);
      s.integer("reservedWord", symbol->reservedWord);
      if (const Json* v = s.object("font")) FontFromJson(*v, s.at("font"), symbol->font);
      s.finish();
      grades.symbols.push_back(std::move(symbol));
    }
  }
  f.finish();
}

void CheckFileMember(Fields& f, const char* expected) {
  if (const Json* v = f.member("file")) {
    if (!v->is_string() || v->get<std::string>() != expected) {
      f.fail("file", std::string("expected \"") + expected + "\", found " + Describe(*v));
    }
  }
}

void ProjectFields(const Json& json, CR7zeltoDoc& p) {
  Fields f(json, "");
  CheckFileMember(f, "project");
  f.integer("version", p.version);
  f.text("reservedText", p.reservedText);
  f.integer("searchWithoutTargets", p.searchWithoutTargets);
  f.integer("rowsToSearch", p.rowsToSearch);
  if (const Json* v = f.object("grid")) GridFromJson(*v, "grid", p.grid);
  if (const Json* v = f.object("grades")) GradesFromJson(*v, "grades", p.grades);
  if (const Json* v = f.object("pageInfo")) {
    Fields page(*v, "pageInfo");
    page.integer("version", p.pageInfo.version);
    page.text("pageText", p.pageInfo.pageText);
    page.integer("pageValue", p.pageInfo.pageValue);
    if (const Json* font = page.object("font")) FontFromJson(*font, "pageInfo.font", p.pageInfo.font);
    page.finish();
  }
  f.text("pageTitle", p.pageTitle);
  f.text("searchHeaderFile", p.searchHeaderFile);
  f.text("searchFooterFile", p.searchFooterFile);
  f.text("resultsHeaderFile", p.resultsHeaderFile);
  f.text("resultsFooterFile", p.resultsFooterFile);
  if (const Json* v = f.object("projectInfo")) {
    Fields info(*v, "projectInfo");
    info.integer("version", p.projectInfo.version);
    info.text("infoText1", p.projectInfo.infoText1);
    info.text("infoText2", p.projectInfo.infoText2);
    info.text("infoText3", p.projectInfo.infoText3);
    info.text("infoText4", p.projectInfo.infoText4);
    info.finish();
  }
  f.texts("extraTexts", p.extraTexts, p.extraTexts.size());
  f.integer("trailerCode", p.trailerCode);
  f.finish();
}

void ValueMapFields(const Json& json, CMapDocument& map) {
  Fields f(json, "");
  CheckFileMember(f, "valueMap");
  f.integer("version", map.version);
  f.texts("mapTexts", map.mapTexts, map.mapTexts.size());
  f.texts("unplacedNames", map.unplacedNames, 0);
  f.integer("pointsVersion", map.points.version);
  if (const Json* points = f.array("points")) {
    map.points.clear();
    if (points->size() > 0xFFFF) f.fail("points", "a value map holds at most 65535 entries");
    for (std::size_t i = 0; i < points->size(); ++i) {
      std::string where = "points[" + std::to_string(i) + "]";
      Fields p((*points)[i], where);
      MapPoint point;
      p.text("key", point.key);
      p.integer("x", point.x);
      p.integer("y", point.y);
      p.integer("listFlag", point.listFlag);
      p.finish();
      if (map.points.find(point.key) != nullptr) p.fail("key", "repeats an earlier key");
      map.points.insert(std::move(point));
    }
  }
  f.integerList("trailerWords", map.trailerWords);
  f.texts("trailerTexts", map.trailerTexts, 0);
  f.integerList("trailerEndWords", map.trailerEndWords);
  f.finish();
}

template <typename Read>
bool Guard(Read read, std::string& error) {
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

void CollectDifferences(const Json& a, const Json& b, const std::string& path,
                        std::vector<std::string>& out, std::size_t limit) {
  if (out.size() >= limit) return;
  if (a.is_object() && b.is_object()) {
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
    if (a.size() != b.size()) {
      out.push_back(path + ": " + std::to_string(a.size()) + " elements -> " + std::to_string(b.size()));
    }
    return;
  }
  if (a != b) out.push_back((path.empty() ? "(top level)" : path) + ": " + Describe(a) + " -> " + Describe(b));
}

}  // namespace

Json ValueToJson(const SCValue& value) {
  Json out;
  out["version"] = value.version;
  out["storedKind"] = value.storedKind;
  out["isNull"] = value.isNull;
  out["type"] = value.type;
  out["number"] = Number(value.number);
  out["text"] = Text(value.text);
  out["time"] = TimeToJson(value.time);
  return out;
}

Json HistogramToJson(const CZHistogram& histogram) {
  Json out;
  out["version"] = histogram.version;
  Json buckets = Json::array();
  for (const auto& bucket : histogram.buckets) buckets.push_back(BucketToJson(*bucket));
  out["buckets"] = buckets;
  return out;
}

Json ColumnToJson(const CZeltoColumn& c) {
  Json out;
  out["version"] = c.version;
  out["name"] = Text(c.name);
  out["dataTypeName"] = Text(c.dataTypeName);
  out["sqlType"] = c.sqlType;
  out["heading"] = Text(c.heading);
  out["reservedWidth"] = c.reservedWidth;
  out["formatName"] = Text(c.formatName);
  out["alignment"] = c.alignment;
  out["targetText"] = Text(c.targetText);
  out["importance"] = c.importance;
  out["exponent"] = Number(c.exponent);
  out["targetKindName"] = Text(c.targetKindName);
  out["valueMapName"] = Text(c.valueMapName);
  out["displayFlags"] = c.displayFlags;
  out["precision"] = c.precision;
  out["reservedValue1"] = c.reservedValue1;
  out["reservedValue2"] = c.reservedValue2;
  out["headingAlignment"] = c.headingAlignment;
  out["reservedValue3"] = c.reservedValue3;
  out["inputWidth"] = c.inputWidth;
  out["valueMapDirectory"] = Text(c.valueMapDirectory);
  out["fontFlag1"] = c.fontFlag1;
  out["font1"] = OptionalFont(c.fontFlag1, c.font1);
  out["fontFlag2"] = c.fontFlag2;
  out["font2"] = OptionalFont(c.fontFlag2, c.font2);
  out["reservedList"] = Texts(c.reservedList);
  out["minimum"] = ValueToJson(c.minimum);
  out["maximum"] = ValueToJson(c.maximum);
  out["linkKind"] = c.linkKind;
  out["linkColumnName"] = Text(c.linkColumnName);
  out["linkAddress"] = Text(c.linkAddress);
  out["showTargetInput"] = c.showTargetInput;
  out["histogram"] = c.histogram ? HistogramToJson(*c.histogram) : Json(nullptr);
  out["reservedMinimum"] = ValueToJson(c.reservedMinimum);
  out["reservedMaximum"] = ValueToJson(c.reservedMaximum);
  out["reservedFlag1"] = c.reservedFlag1;
  out["reservedFlag2"] = c.reservedFlag2;
  out["tableDisplayMode"] = c.tableDisplayMode;
  out["nullScore"] = c.nullScore;
  out["detailPageName"] = Text(c.detailPageName);
  out["histogramDisabled"] = c.histogramDisabled;
  out["reservedWord"] = c.reservedWord;
  out["targetFrame"] = Text(c.targetFrame);
  out["showImportanceInput"] = c.showImportanceInput;
  out["bestOf"] = c.bestOf;
  out["operatorSet"] = c.operatorSet;
  out["operatorCode"] = c.operatorCode;
  out["reservedWord2"] = c.reservedWord2;
  out["valueListFilter"] = c.valueListFilter;
  out["repeated"] = c.repeated;
  return out;
}

Json ProjectToJson(const CR7zeltoDoc& p, bool withSecrets) {
  Json out;
  out["file"] = "project";
  out["version"] = p.version;
  out["reservedText"] = Text(p.reservedText);
  out["searchWithoutTargets"] = p.searchWithoutTargets;
  out["rowsToSearch"] = p.rowsToSearch;
  out["grid"] = GridToJson(p.grid, withSecrets);
  out["grades"] = GradesToJson(p.grades);
  Json page;
  page["version"] = p.pageInfo.version;
  page["pageText"] = Text(p.pageInfo.pageText);
  page["pageValue"] = p.pageInfo.pageValue;
  page["font"] = FontToJson(p.pageInfo.font);
  out["pageInfo"] = page;
  out["pageTitle"] = Text(p.pageTitle);
  out["searchHeaderFile"] = Text(p.searchHeaderFile);
  out["searchFooterFile"] = Text(p.searchFooterFile);
  out["resultsHeaderFile"] = Text(p.resultsHeaderFile);
  out["resultsFooterFile"] = Text(p.resultsFooterFile);
  Json info;
  info["version"] = p.projectInfo.version;
  info["infoText1"] = Text(p.projectInfo.infoText1);
  info["infoText2"] = Text(p.projectInfo.infoText2);
  info["infoText3"] = Text(p.projectInfo.infoText3);
  info["infoText4"] = Text(p.projectInfo.infoText4);
  out["projectInfo"] = info;
  out["extraTexts"] = Texts(p.extraTexts);
  out["trailerCode"] = p.trailerCode;
  return out;
}

Json ValueMapToJson(const CMapDocument& map) {
  Json out;
  out["file"] = "valueMap";
  out["version"] = map.version;
  out["mapTexts"] = Texts(map.mapTexts);
  out["unplacedNames"] = Texts(map.unplacedNames);
  out["pointsVersion"] = map.points.version;
  Json points = Json::array();
  for (const MapPoint& point : map.points) {
    Json p;
    p["key"] = Text(point.key);
    p["x"] = point.x;
    p["y"] = point.y;
    p["listFlag"] = point.listFlag;
    points.push_back(p);
  }
  out["points"] = points;
  out["trailerWords"] = Integers(map.trailerWords);
  out["trailerTexts"] = Texts(map.trailerTexts);
  out["trailerEndWords"] = Integers(map.trailerEndWords);
  return out;
}

bool ProjectFromJson(const Json& json, CR7zeltoDoc& project, std::string& error) {
  return Guard([&] { ProjectFields(json, project); }, error);
}

bool ValueMapFromJson(const Json& json, CMapDocument& map, std::string& error) {
  return Guard([&] { ValueMapFields(json, map); }, error);
}

bool ColumnFromJson(const Json& json, CZeltoColumn& column, std::string& error) {
  return Guard([&] { ColumnFields(json, "", column); }, error);
}

bool DumpFileBytes(std::string_view bytes, const DumpOptions& options, Json& json,
                   std::string& error) {
  std::string projectError, mapError;
  bool projectWhole = false;
  std::unique_ptr<CR7zeltoDoc> project;
  if (options.kind != FileKind::kValueMap) {
    try {
      ArchiveReader reader(bytes);
      auto doc = std::make_unique<CR7zeltoDoc>();
      doc->readFrom(reader);
      projectWhole = reader.remaining() == 0;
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
      mapError = std::to_string(reader.remaining()) + " bytes follow the value map";
    } catch (const CArchiveException& e) {
      mapError = e.what();
    }
  }
  if (project) {  // a project with bytes after it reads better than nothing
    json = ProjectToJson(*project, options.withSecrets);
    return true;
  }
  if (options.kind == FileKind::kProject) {
    error = "not a readable project file: " + projectError;
  } else if (options.kind == FileKind::kValueMap) {
    error = "not a readable value-map file: " + mapError;
  } else {
    error = "neither a project file (" + projectError + ") nor a value-map file (" + mapError + ")";
  }
  return false;
}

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

std::vector<std::string> Differences(const Json& a, const Json& b, std::size_t limit) {
  std::vector<std::string> out;
  CollectDifferences(a, b, "", out, limit);
  return out;
}

}  // namespace zelto::project_json
