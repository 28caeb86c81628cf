// How the archive stores a field of a record: which versions of the record hold it, and for
// integers the stored width and conversion. Each entry of a record's field list
// (model/record_fields.h) carries these, so that the archive reader and writer follow the list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/column_names.h"

namespace zelto {

// The versions of a record that store a field: `first` to `last`.
struct Versions {
  std::uint16_t first = 0;
  std::uint16_t last = 0xFFFF;
  constexpr bool holds(std::uint16_t version) const { return version >= first && version <= last; }
};
constexpr Versions Since(std::uint16_t version) { return {version, 0xFFFF}; }
constexpr Versions OnlyIn(std::uint16_t version) { return {version, version}; }

// The version word that starts a record and the versions the record knows. A version it does not
// know fails the read with bad index and the message "<unknownPrefix><version><unknownSuffix>",
// or, when `unknownPrefix` is null, ends the record after its version word without failure. The
// writer writes a record of a version it does not know as its version word alone.
struct VersionRule {
  std::uint16_t first;
  std::uint16_t last;
  const char* unknownPrefix;
  const char* unknownSuffix = "";
  constexpr bool knows(std::uint16_t version) const { return version >= first && version <= last; }
};

// The stored width of an integer. kNone: the entry is stored inside a later entry's own layout
// (the archive reader and writer pass over it).
enum class Width : std::uint8_t { kNone, kByte, kWord, kDword };

// How an integer field is stored. A narrower stored value is zero-extended into the field, or
// sign-extended (a stored WORD 0xFFFF reads as -1) when `signExtended`. `fromStored` and
// `toStored`, when set, stand between the stored value and the field's value.
struct IntegerStorage {
  Width width;
  bool signExtended = false;
  std::int64_t (*fromStored)(std::uint32_t) = nullptr;
  std::uint32_t (*toStored)(std::int64_t) = nullptr;
  Versions versions = {};

  constexpr IntegerStorage since(std::uint16_t version) const {
    IntegerStorage s = *this;
    s.versions = Since(version);
    return s;
  }
  constexpr IntegerStorage onlyIn(std::uint16_t version) const {
    IntegerStorage s = *this;
    s.versions = OnlyIn(version);
    return s;
  }
};

inline constexpr IntegerStorage kByte{Width::kByte};
inline constexpr IntegerStorage kWord{Width::kWord};
inline constexpr IntegerStorage kSignedWord{Width::kWord, true};
inline constexpr IntegerStorage kDword{Width::kDword};
inline constexpr IntegerStorage kStoredWithNext{Width::kNone};

namespace field_storage {
constexpr std::int64_t NullScoreFromStored(std::uint32_t stored) {
  return stored == 0xFFFF ? -1 : static_cast<std::int64_t>(stored);
}
constexpr std::uint32_t NullScoreToStored(std::int64_t score) {
  return score == -1 ? 0xFFFF : static_cast<std::uint16_t>(score);
}
// Link kinds kLinkNone to kLinkDetail are stored as 0 to 3, other kinds as they are.
constexpr std::int64_t LinkKindFromStored(std::uint32_t stored) {
  return stored <= 3 ? kLinkNone + static_cast<std::int64_t>(stored)
                     : static_cast<std::int64_t>(stored);
}
constexpr std::uint32_t LinkKindToStored(std::int64_t kind) {
  return static_cast<std::uint16_t>(kind >= kLinkNone && kind <= kLinkDetail ? kind - kLinkNone
                                                                             : kind);
}
}  // namespace field_storage

// A null score as a WORD: 0xFFFF stands for -1 (leave the column out).
inline constexpr IntegerStorage kNullScoreWord{
    Width::kWord, false, &field_storage::NullScoreFromStored, &field_storage::NullScoreToStored};
// A link kind as a WORD: 0 to 3 stand for kLinkNone to kLinkDetail.
inline constexpr IntegerStorage kLinkKindWord{
    Width::kWord, false, &field_storage::LinkKindFromStored, &field_storage::LinkKindToStored};

// A fixed array of texts whose element i is stored from version `first[i]` on, each as a string.
template <std::size_t N>
struct TextsSince {
  std::array<std::uint16_t, N> first;
};

// A list of strings stored as a plain WORD count (no 0xFFFF escape) and the strings, in the
// versions given; a count the remaining bytes cannot hold fails with end of file
// ("<what> announces N names").
struct WordCountedTexts {
  const char* what;
  Versions versions;
};

// A list whose stored length depends on the record's version: `counts[version]` elements (words
// or strings), in the versions given. Reading clears the list first; writing pads a short list
// with zeros or empty strings and leaves out what goes beyond the count.
struct RunByVersion {
  Versions versions;
  std::array<std::uint8_t, 8> counts;
};

// The collection layouts of lists of records held by pointer.
// A count (a WORD; 0xFFFF and a DWORD above) and one tagged object reference per element. A null
// reference fails the read with bad index and `nullMessage`.
struct TaggedObjects {
  const char* nullMessage;
};
// A plain WORD count (at most 65535 records are stored; the designer tools refuse more with
// `limit`) and the records one after another without tags. A count the remaining bytes cannot
// hold at `minimumBytes` a record fails with end of file ("<what> announces N <elements> but only
// M bytes are left").
struct WordCountedRecords {
  std::size_t minimumBytes;
  const char* what;
  const char* elements;
  const char* limit;
};

// The refusal of the designer tools for more records than the layout stores, or null.
constexpr const char* CountLimit(const TaggedObjects&) { return nullptr; }
constexpr const char* CountLimit(const WordCountedRecords& layout) { return layout.limit; }

}  // namespace zelto
