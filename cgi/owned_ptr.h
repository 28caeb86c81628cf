// An owning pointer to an object whose type may be incomplete where the pointer is held. The
// deleter is a plain function chosen where the object is created (where its type is complete),
// so a request context can own a project or a search engine without including their headers.
#pragma once

#include <memory>
#include <type_traits>

namespace zelto {

template <typename T>
using OwnedPtr = std::unique_ptr<T, void (*)(T*)>;

// An empty owner.
template <typename T>
OwnedPtr<T> NoOwned() {
  return OwnedPtr<T>(nullptr, [](T*) {});
}

// Takes ownership of `object`; it is destroyed with `delete`. Call where T is complete.
template <typename T>
OwnedPtr<T> Own(std::unique_ptr<T> object) {
  return OwnedPtr<T>(object.release(), [](T* p) { delete p; });
}

// Takes ownership with a deleter of the caller's choice (for example: disconnect, then delete).
template <typename T>
OwnedPtr<T> Own(T* object, std::type_identity_t<void (*)(T*)> deleter) {
  return OwnedPtr<T>(object, deleter);
}

}  // namespace zelto
