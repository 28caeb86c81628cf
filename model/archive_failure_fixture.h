// Test support for archive reads: bytes from their values, and the cause of a read that must fail.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "model/archive_reader.h"

namespace zelto::testing {

// The bytes of `values`, each 0 to 255.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// The cause with which `read` (called with a reader over `bytes`) fails; a test failure when it
// does not fail.
template <typename Read>
ArchiveCause ReadFailure(const std::string& bytes, Read read) {
  ArchiveReader reader(bytes);
  try {
    read(reader);
  } catch (const CArchiveException& e) {
    return e.cause();
  }
  ADD_FAILURE() << "read did not fail";
  return ArchiveCause::kEndOfFile;
}

// The cause with which reading a record of type T from `bytes` fails.
template <typename T>
ArchiveCause RecordFailure(const std::string& bytes) {
  return ReadFailure(bytes, [](ArchiveReader& reader) {
    T record;
    record.readFrom(reader);
  });
}

}  // namespace zelto::testing
