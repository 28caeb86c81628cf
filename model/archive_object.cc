/*
 * Builds the text of an archive failure once, in the exception's constructor, so that what() only
 * returns a stored pointer, and settles class derivation by walking the chain of base pointers.
 */
#include "model/archive_object.h"

#include <utility>

namespace zelto {

namespace {

const char* CauseName(ArchiveCause cause) {
  switch (cause) {
    case ArchiveCause::kEndOfFile:
      return "end of file";
    case ArchiveCause::kBadIndex:
      return "bad index";
    case ArchiveCause::kBadClass:
      return "bad class";
    case ArchiveCause::kBadSchema:
      return "bad schema";
  }
  return "archive failure";
}

}  // namespace

CArchiveException::CArchiveException(ArchiveCause cause, std::string detail)
    : cause_(cause), message_(CauseName(cause)) {
  if (!detail.empty()) {
    message_ += ": ";
    message_ += detail;
  }
}

bool ArchiveClass::isKindOf(const ArchiveClass& other) const {
  for (const ArchiveClass* cls = this; cls != nullptr; cls = cls->base) {
    // Classes are compared by address, so two descriptions with equal names still count as
    // different.
    if (cls == &other) return true;
  }
  return false;
}

}  // namespace zelto
