// Serialisable objects of the object archive: the exception every archive read fails with, the
// description of a serialisable class, and the base class of objects that the archive can create
// by class name.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace zelto {

class ArchiveReader;

// Why an archive read failed. The numbers are the causes' codes.
enum class ArchiveCause : int {
  kEndOfFile = 3,  // a primitive, string or raw read found fewer bytes than it needs
  kBadIndex = 5,   // an index beyond the map, class index 0, an unsupported version word,
                   // or a plain class read that met an object tag
  kBadClass = 6,   // class name not registered, name of 64 bytes or more, or a wrong class
  kBadSchema = 7,  // stored schema differs from the registered one
};

class CArchiveException : public std::exception {
 public:
  CArchiveException(ArchiveCause cause, std::string detail);
  ArchiveCause cause() const { return cause_; }
  int code() const { return static_cast<int>(cause_); }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  ArchiveCause cause_;
  std::string message_;
};

class ArchiveObject;

// One serialisable class: its name as written in archives, its schema number, the class it derives
// from (or null), and a factory that makes an empty object.
struct ArchiveClass {
  std::string_view name;
  std::uint16_t schema;
  const ArchiveClass* base;
  std::shared_ptr<ArchiveObject> (*create)();

  // True if this class is `other` or derives from it.
  bool isKindOf(const ArchiveClass& other) const;
};

// Base of every object that may be stored behind an object reference.
class ArchiveObject {
 public:
  virtual ~ArchiveObject() = default;
  virtual const ArchiveClass& archiveClass() const = 0;
  // Reads the object's fields, starting with its own version word where it has one. Throws
  // CArchiveException on any failure.
  virtual void readFrom(ArchiveReader& archive) = 0;
};

// The class registry: every serialisable class of the model, looked up by exact, case-sensitive
// name. Null when the name is not registered.
const ArchiveClass* FindArchiveClass(std::string_view name);

}  // namespace zelto
