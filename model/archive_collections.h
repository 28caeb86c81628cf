// The generic collections of the object archive: arrays and lists of objects, strings and bytes,
// and the three maps. None writes a version word. The Read* helpers read a collection's layout
// where a record embeds one; the classes let such a collection also appear as a tagged object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/archive_object.h"

namespace zelto {

class ArchiveReader;

// Count, then that many object references (each of class `expected` when it is given).
std::vector<std::shared_ptr<ArchiveObject>> ReadObArray(ArchiveReader& archive,
                                                        const ArchiveClass* expected = nullptr);
// Count, then that many strings (CStringList and CStringArray).
std::vector<std::string> ReadStringList(ArchiveReader& archive);
// Count, then that many raw bytes.
std::string ReadByteArray(ArchiveReader& archive);
// Count, then pairs. A repeated key replaces the earlier value.
std::map<std::string, std::shared_ptr<ArchiveObject>> ReadMapStringToOb(ArchiveReader& archive);
std::map<std::string, std::string> ReadMapStringToString(ArchiveReader& archive);
std::map<std::uint16_t, std::shared_ptr<ArchiveObject>> ReadMapWordToOb(ArchiveReader& archive);

class CObArray : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  std::vector<std::shared_ptr<ArchiveObject>> elements;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  void readFrom(ArchiveReader& archive) override { elements = ReadObArray(archive); }
};

class CStringList : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  std::vector<std::string> elements;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  void readFrom(ArchiveReader& archive) override { elements = ReadStringList(archive); }
};

class CStringArray : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  std::vector<std::string> elements;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  void readFrom(ArchiveReader& archive) override { elements = ReadStringList(archive); }
};

class CByteArray : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  std::string elements;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  void readFrom(ArchiveReader& archive) override { elements = ReadByteArray(archive); }
};

class CMapStringToOb : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  std::map<std::string, std::shared_ptr<ArchiveObject>> elements;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  void readFrom(ArchiveReader& archive) override { elements = ReadMapStringToOb(archive); }
};

class CMapStringToString : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  std::map<std::string, std::string> elements;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  void readFrom(ArchiveReader& archive) override { elements = ReadMapStringToString(archive); }
};

class CMapWordToOb : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  std::map<std::uint16_t, std::shared_ptr<ArchiveObject>> elements;
  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  void readFrom(ArchiveReader& archive) override { elements = ReadMapWordToOb(archive); }
};

}  // namespace zelto
