// Reads a record's stored fields by its field list (model/record_fields.h): ReadFields reads the
// version word and then every field that the version stores, in list order, each in its stored
// width. The records' readFrom call it and then make their own fix-ups. Throws CArchiveException.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/archive_collections.h"
#include "model/archive_reader.h"
#include "model/record_fields.h"

namespace zelto {

// The visitor that VisitFields drives over a record: each call names one field and how it is
// stored, and consumes its bytes from the archive. Calls must come in stored order, with version()
// first, because the other methods decide by version_ and ended_ whether the field is present at
// all. A field that is not stored keeps the value it had.
class ArchiveFieldReader {
 public:
  explicit ArchiveFieldReader(ArchiveReader& archive) : archive_(archive) {}

  // The version word has three outcomes. A known version lets the following fields be read; an
  // unknown one throws if the rule supplies a message prefix; otherwise ended_ is set and later
  // calls read nothing. The field receives the word in each case, so it can still be inspected
  // afterwards.
  void version(std::uint16_t& field, const VersionRule& rule) {
    field = archive_.readWord();
    version_ = field;
    if (rule.knows(field)) return;
    if (rule.unknownPrefix != nullptr) {
      throw CArchiveException(ArchiveCause::kBadIndex,
                              rule.unknownPrefix + std::to_string(field) + rule.unknownSuffix);
    }
    ended_ = true;
  }

  template <typename T>
  void integer(const char* /*name*/, T& field, const IntegerStorage& storage) {
    if (storage.width != Width::kNone && stores(storage.versions)) field = readInteger<T>(storage);
  }
  template <typename Array>
  void integerAt(const char* name, Array& array, std::size_t index, const IntegerStorage& storage) {
    integer(name, array[index], storage);
  }
  template <typename T, std::size_t N>
  void integers(const char* name, std::array<T, N>& field, const IntegerStorage& storage) {
    // The same storage applies to each element, so the array is read whole or left untouched.
    for (T& element : field) integer(name, element, storage);
  }
  void integers(const char* /*name*/, std::vector<std::uint16_t>& field, const RunByVersion& run) {
    if (!stores(run.versions)) return;
    field.clear();
    // The run has no count in the archive; its length comes from a table indexed by the version
    // word. The stores() test must stay ahead of this lookup, as it keeps versions outside the
    // run's range from being used as an index.
    for (std::size_t i = 0; i < run.counts[version_]; ++i) field.push_back(archive_.readWord());
  }

  void number(const char* /*name*/, double& field, Versions versions = {}) {
    if (stores(versions)) field = archive_.readDouble();
  }
  void text(const char* /*name*/, std::string& field, Versions versions = {}) {
    if (stores(versions)) field = archive_.readString();
  }
  void secret(const char* name, std::string& field, Versions versions = {}) {
    text(name, field, versions);
  }

  void texts(const char* /*name*/, std::vector<std::string>& field, Versions versions = {}) {
    if (stores(versions)) field = ReadStringList(archive_);
  }
  template <std::size_t N>
  void texts(const char* name, std::array<std::string, N>& field, Versions versions = {}) {
    for (std::string& element : field) text(name, element, versions);
  }
  template <std::size_t N>
  void texts(const char* name, std::array<std::string, N>& field, const TextsSince<N>& layout) {
    // Each element has its own first version, so older records fill only some of the array and the
    // others keep their values.
    for (std::size_t i = 0; i < N; ++i) text(name, field[i], Since(layout.first[i]));
  }
  void texts(const char* /*name*/, std::vector<std::string>& field,
             const WordCountedTexts& layout) {
    if (!stores(layout.versions)) return;
    std::uint16_t count = archive_.readWord();
    // A string takes at least one byte, so a count above the bytes left cannot be met. With 20
    // bytes left, a count of 500 is refused before the old list is cleared.
    if (count > archive_.remaining()) {
      throw CArchiveException(ArchiveCause::kEndOfFile, std::string(layout.what) + " announces " +
                                                            std::to_string(count) + " names");
    }
    field.clear();
    for (std::uint16_t i = 0; i < count; ++i) field.push_back(archive_.readString());
  }
  void texts(const char* /*name*/, std::vector<std::string>& field, const RunByVersion& run) {
    if (!stores(run.versions)) return;
    field.clear();
    for (std::size_t i = 0; i < run.counts[version_]; ++i) field.push_back(archive_.readString());
  }

  template <typename R>
  void record(const char* /*name*/, R& field, Versions versions = {}) {
    if (stores(versions)) field.readFrom(archive_);
  }
  template <typename R>
  void optionalRecord(const char* /*name*/, std::uint8_t flag, R& field, Versions versions = {}) {
    if (flag != 0 && stores(versions)) field.readFrom(archive_);
  }
  template <typename Flags, typename Records>
  void optionalRecordAt(const char* name, const Flags& flags, Records& fields, std::size_t index,
                        Versions versions = {}) {
    optionalRecord(name, flags[index], fields[index], versions);
  }
  template <typename R>
  void owned(const char* /*name*/, std::unique_ptr<R>& field, Versions versions = {}) {
    if (!stores(versions)) return;
    // The old object goes first and the new one is stored only after it has been read completely.
    // A zero presence byte or an exception during the read therefore leaves the pointer null, not
    // a half-filled object.
    field.reset();
    if (archive_.readByte() == 0) return;
    auto read = std::make_unique<R>();
    read->readFrom(archive_);
    field = std::move(read);
  }

  template <typename R>
  void records(const char* /*name*/, std::vector<std::shared_ptr<R>>& field,
               const TaggedObjects& layout) {
    if (ended_) return;
    field.clear();
    std::uint32_t count = archive_.readCount(2);  // every element is at least a two-byte tag
    field.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::shared_ptr<R> element = archive_.readObjectOf<R>();
      // A null reference is refused, so code that walks the finished list can dereference each
      // element. The exception leaves the elements read before it in the field.
      if (!element) throw CArchiveException(ArchiveCause::kBadIndex, layout.nullMessage);
      field.push_back(std::move(element));
    }
  }
  template <typename R>
  void records(const char* /*name*/, std::vector<std::unique_ptr<R>>& field,
               const WordCountedRecords& layout) {
    if (ended_) return;
    std::uint16_t count = archive_.readWord();  // a plain WORD: 0xFFFF means 65535
    // Dividing the bytes left avoids a product and rounds down: with 95 bytes left and a minimum
    // of 10, at most 9 records fit and a count of 10 is refused. The minimum must not be zero.
    if (count > archive_.remaining() / layout.minimumBytes) {
      throw CArchiveException(ArchiveCause::kEndOfFile,
                              std::string(layout.what) + " announces " + std::to_string(count) +
                                  " " + layout.elements + " but only " +
                                  std::to_string(archive_.remaining()) + " bytes are left");
    }
    field.clear();
    field.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
      auto element = std::make_unique<R>();
      element->readFrom(archive_);
      field.push_back(std::move(element));
    }
  }

  void points(const char* /*name*/, C2dMapIconList& field, std::vector<std::string>* unplaced) {
    if (!ended_) field.readFrom(archive_, unplaced);
  }

  // Takes nothing from the archive; it lets a field list make the same call on each visitor.
  void note(const char* /*name*/) {}

 private:
  bool stores(Versions versions) const { return !ended_ && versions.holds(version_); }

  // The value is widened to 64 bits before conversion, so an unsigned DWORD keeps its full range.
  // A fromStored function takes precedence over sign extension, which applies to WORDs only: a
  // stored 0xFFFF becomes -1 when signExtended is set and 65535 otherwise, while a byte 0xFF stays
  // 255.
  template <typename T>
  T readInteger(const IntegerStorage& storage) {
    std::uint32_t stored = 0;
    switch (storage.width) {
      case Width::kByte:
        stored = archive_.readByte();
        break;
      case Width::kWord:
        stored = archive_.readWord();
        break;
      case Width::kDword:
        stored = archive_.readDword();
        break;
      case Width::kNone:
        break;
    }
    std::int64_t value = stored;
    if (storage.fromStored != nullptr) {
      value = storage.fromStored(stored);
    } else if (storage.signExtended && storage.width == Width::kWord) {
      value = static_cast<std::int16_t>(stored);
    }
    return static_cast<T>(value);
  }

  ArchiveReader& archive_;
  std::uint16_t version_ = 0;
  bool ended_ = false;  // a version the record does not know ended it
};

template <typename R>
void ReadFields(ArchiveReader& archive, R& record) {
  // Each record gets a fresh reader, so a nested record that uses ReadFields has its own version
  // and its own ended_, and the enclosing record's state is unaffected.
  ArchiveFieldReader reader(archive);
  VisitFields(record, reader);
}

}  // namespace zelto
