// One request parameter of the search server: its decoded value and a read flag. The flag starts
// clear and is set by every handler that takes the value, so that after a page is built the
// handlers can tell which parameters nobody took (they are carried on in links and hidden fields).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace zelto {

class CFormValue {
 public:
  explicit CFormValue(std::string value) : value_(std::move(value)) {}

  // Takes the value: sets the read flag and returns a copy of the text.
  std::string Take() {
    read_ = true;
    return value_;
  }
  // The value without touching the read flag.
  const std::string& Peek() const { return value_; }
  bool WasRead() const { return read_; }
  void MarkRead() { read_ = true; }

 private:
  std::string value_;
  bool read_ = false;
};

// The parameter map of the search server: upper-cased name -> value. Iteration is in name order,
// which is the order in which handlers write unread parameters.
using ParameterMap = std::map<std::string, CFormValue, std::less<>>;

// The parameter map of the publisher: upper-cased name -> value text as sent.
using RawParameterMap = std::map<std::string, std::string, std::less<>>;

}  // namespace zelto
