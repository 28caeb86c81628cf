// Writes a record's stored fields by its field list (model/record_fields.h), the mirror of
// ArchiveFieldReader: WriteFields writes the version word the record carries and then every
// field that this version stores, in list order, each in its stored width. A version the record
// does not know is written as its version word alone. Reading what WriteFields wrote gives the
// same fields (apart from what the readers' fix-ups change); for records of the newest versions,
// reading and writing again gives the same bytes. Used by tests and designer tools.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/archive_collections_writer.h"
#include "model/archive_writer.h"
#include "model/map_document_writer.h"
#include "model/record_fields.h"

namespace zelto {

// Declared ahead because records() calls it, while its body needs the complete ArchiveFieldWriter.
template <typename R>
void WriteFields(ArchiveWriter& writer, const R& record);

// The visitor that VisitFields drives over a const record, with the same method names as
// ArchiveFieldReader so that one field list serves both directions. version() must be called
// first: it sets the state by which the other methods write their field or skip it. A change to
// the bytes of one method here needs the matching change in the reader.
class ArchiveFieldWriter {
 public:
  explicit ArchiveFieldWriter(ArchiveWriter& writer) : writer_(writer) {}

  // An unknown version does not throw here, even where the rule makes the reader throw; it only
  // stops the fields after the word.
  void version(std::uint16_t field, const VersionRule& rule) {
    writer_.writeWord(field);
    version_ = field;
    ended_ = !rule.knows(field);
  }

  template <typename T>
  void integer(const char* /*name*/, T field, const IntegerStorage& storage) {
    if (storage.width != Width::kNone && stores(storage.versions)) writeInteger(field, storage);
  }
  template <typename Array>
  void integerAt(const char* name, const Array& array, std::size_t index,
                 const IntegerStorage& storage) {
    integer(name, array[index], storage);
  }
  template <typename T, std::size_t N>
  void integers(const char* name, const std::array<T, N>& field, const IntegerStorage& storage) {
    for (T element : field) integer(name, element, storage);
  }
  void integers(const char* /*name*/, const std::vector<std::uint16_t>& field,
                const RunByVersion& run) {
    if (!stores(run.versions)) return;
    for (std::size_t i = 0; i < run.counts[version_]; ++i) {
      // The reader takes the run's length from the version, so exactly that many words must be
      // written whatever the vector holds. For a run of 5, a vector of 3 is padded with two zeros,
      // and one of 7 loses its last two.
      writer_.writeWord(i < field.size() ? field[i] : 0);
    }
  }

  void number(const char* /*name*/, double field, Versions versions = {}) {
    if (stores(versions)) writer_.writeDouble(field);
  }
  void text(const char* /*name*/, const std::string& field, Versions versions = {}) {
    if (stores(versions)) writer_.writeString(field);
  }
  void secret(const char* name, const std::string& field, Versions versions = {}) {
    text(name, field, versions);
  }

  void texts(const char* /*name*/, const std::vector<std::string>& field, Versions versions = {}) {
    if (stores(versions)) WriteStringList(writer_, field);
  }
  template <std::size_t N>
  void texts(const char* name, const std::array<std::string, N>& field, Versions versions = {}) {
    for (const std::string& element : field) text(name, element, versions);
  }
  template <std::size_t N>
  void texts(const char* name, const std::array<std::string, N>& field,
             const TextsSince<N>& layout) {
    for (std::size_t i = 0; i < N; ++i) text(name, field[i], Since(layout.first[i]));
  }
  void texts(const char* /*name*/, const std::vector<std::string>& field,
             const WordCountedTexts& layout) {
    if (!stores(layout.versions)) return;
    writer_.writeWord(static_cast<std::uint16_t>(field.size()));
    for (const std::string& element : field) writer_.writeString(element);
  }
  void texts(const char* /*name*/, const std::vector<std::string>& field, const RunByVersion& run) {
    if (!stores(run.versions)) return;
    for (std::size_t i = 0; i < run.counts[version_]; ++i) {
      // Missing strings are written as empty ones for the same reason: a shorter run would shift
      // the fields behind it.
      writer_.writeString(i < field.size() ? field[i] : std::string());
    }
  }

  template <typename R>
  void record(const char* /*name*/, const R& field, Versions versions = {});
  template <typename R>
  void optionalRecord(const char* name, std::uint8_t flag, const R& field, Versions versions = {}) {
    // The flag itself is not written here; it is a separate field, and it must reach the archive
    // before this record so that the reader can test it.
    if (flag != 0) record(name, field, versions);
  }
  template <typename Flags, typename Records>
  void optionalRecordAt(const char* name, const Flags& flags, const Records& fields,
                        std::size_t index, Versions versions = {}) {
    optionalRecord(name, flags[index], fields[index], versions);
  }
  template <typename R>
  void owned(const char* name, const std::unique_ptr<R>& field, Versions versions = {}) {
    if (!stores(versions)) return;
    // The presence byte is written even for a null pointer, since the reader expects it whenever
    // the version stores the field. The version test is done by then, so record() is called
    // without one.
    writer_.writeByte(field ? 1 : 0);
    if (field) record(name, *field);
  }

  template <typename R>
  void records(const char* /*name*/, const std::vector<std::shared_ptr<R>>& field,
               const TaggedObjects& /*layout*/) {
    if (ended_) return;
    writer_.writeCount(static_cast<std::uint32_t>(field.size()));
    for (const auto& element : field) {
      // The fields are written from a callback, so writeObject controls when they follow the tag.
      // The element's own version word comes first among them, because WriteFields starts a new
      // visitor.
      writer_.writeObject(element.get(), [&](ArchiveWriter& out) { WriteFields(out, *element); });
    }
  }
  template <typename R>
  void records(const char* name, const std::vector<std::unique_ptr<R>>& field,
               const WordCountedRecords& /*layout*/) {
    if (ended_) return;
    // The count must fit one WORD, and the loop uses the same limited value, so the count and the
    // records agree. A list of 70000 is written as its first 65535 records.
    std::size_t count = std::min<std::size_t>(field.size(), 0xFFFF);
    writer_.writeWord(static_cast<std::uint16_t>(count));
    // Each pointer is dereferenced without a test, so the list must not hold null.
    for (std::size_t i = 0; i < count; ++i) record(name, *field[i]);
  }

  // The unplaced list only matters when reading; the parameter is there so that a field list can
  // make the same call on both visitors.
  void points(const char* /*name*/, const C2dMapIconList& field,
              const std::vector<std::string>* /*unplaced*/) {
    if (!ended_) WriteIconList(writer_, field);
  }

  void note(const char* /*name*/) {}

 private:
  bool stores(Versions versions) const { return !ended_ && versions.holds(version_); }

  // Without a toStored function the value is cut to the low bits of its width: -1 in a WORD
  // becomes 0xFFFF, which the reader turns back into -1 only if the storage is signExtended. A
  // value too large for the width loses its high bits without an error.
  template <typename T>
  void writeInteger(T field, const IntegerStorage& storage) {
    const auto value = static_cast<std::int64_t>(field);
    const std::uint32_t stored =
        storage.toStored != nullptr ? storage.toStored(value) : static_cast<std::uint32_t>(value);
    switch (storage.width) {
      case Width::kByte:
        writer_.writeByte(static_cast<std::uint8_t>(stored));
        break;
      case Width::kWord:
        writer_.writeWord(static_cast<std::uint16_t>(stored));
        break;
      case Width::kDword:
        writer_.writeDword(stored);
        break;
      case Width::kNone:
        break;
    }
  }

  ArchiveWriter& writer_;
  std::uint16_t version_ = 0;
  bool ended_ = false;  // a version the record does not know: nothing follows its version word
};

template <typename R>
void WriteFields(ArchiveWriter& writer, const R& record) {
  // The visitor lives for one record, so nested records never change the version by which the
  // outer record's remaining fields are chosen.
  ArchiveFieldWriter fields(writer);
  VisitFields(record, fields);
}

// Defined after WriteFields, which it calls for the nested record. The reader calls the record's
// readFrom instead, so a type used here needs a field list that VisitFields can walk, not a write
// method of its own.
template <typename R>
void ArchiveFieldWriter::record(const char* /*name*/, const R& field, Versions versions) {
  if (stores(versions)) WriteFields(writer_, field);
}

}  // namespace zelto
