// TemplateText: a text with a scanning cursor, the scanner with which templates, their tags and
// report forms are read, and with which the search resolves a project's restriction template.
// It cuts the text into tokens and chunks, parses `Name=Value` tag parameters, remembers a
// position and returns to it, and replaces `^NAME^` markers by request parameters.
//
// The scanner never goes back on its own: every token or chunk it gives lies before the cursor,
// so the text itself is never changed by scanning, and Rewind simply moves the cursor back to the
// remembered offset. Like the C strings the format was made with, a text ends at its first NUL.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/form_value.h"

namespace zelto {

// Delimiters and quote characters inside tags.
inline constexpr std::string_view kTagDelimiters = " \t\n\r=";
inline constexpr std::string_view kTagQuotes = "'\"";

// One piece of a text rebuilt by parameter substitution, in order.
struct SubstitutionPiece {
  enum Kind {
    kText,     // text of the original (a marker that was not replaced is text, carets included)
    kValue,    // the value written for the parameter `name`
    kRefused,  // a parameter that was present but refused by the value filter; writes nothing
  };
  Kind kind = kText;
  std::string text;  // what was written ("" for kRefused)
  std::string name;  // upper-case parameter name (kValue, kRefused)
};

// Decides what is written for one marker whose parameter is present and usable: given the pieces
// written so far, the upper-case name and the value, it returns the text to write, or nothing to
// refuse the value (the marker then writes nothing and is recorded as kRefused).
using SubstitutionFilter = std::function<std::optional<std::string>(
    const std::vector<SubstitutionPiece>& written, std::string_view name, std::string_view value)>;

class TemplateText {
 public:
  TemplateText() = default;
  // A text made from a string (one tag's text, a restriction template, a file's bytes).
  explicit TemplateText(std::string_view text) { Load(text); }

  // Replaces the text (up to its first NUL), moves the cursor to the start, forgets the
  // remembered position and the tag parameters.
  void Load(std::string_view text);

  // Skips delimiters; none at the end. If `quotes` is not empty, the current character is one of
  // them and the same character occurs again later, the token is the text between the two and the
  // cursor moves past the closing one. Otherwise the token runs to the next delimiter, which is
  // passed over; without one the token is the rest of the text.
  std::optional<std::string> NextToken(std::string_view delimiters, std::string_view quotes = {});

  // None at the end. Otherwise the text up to the next delimiter, which is passed over; without
  // one, the rest. An empty chunk gives none although the cursor has passed its delimiter.
  std::optional<std::string> NextChunk(std::string_view delimiters);

  // Reads `name value` pairs (names with NextToken without quotes, values with quotes) until no
  // name is left, storing each value under the upper-case name (later duplicates replace earlier
  // ones); a trailing name without a value is dropped. Returns the number of values stored.
  int ParseTagParameters(std::string_view delimiters = kTagDelimiters,
                         std::string_view quotes = kTagQuotes);
  // The value of a tag parameter (name compared in upper case), or "".
  std::string PeekParameter(std::string_view name) const;
  // As PeekParameter; a non-empty value is removed from the parameters.
  std::string TakeParameter(std::string_view name);
  // The parameters not taken, as NAME<equals>value pairs joined by `separator`, in name order.
  std::string RemainingParameters(char equals = '=', char separator = ' ') const;
  const std::map<std::string, std::string, std::less<>>& TagParameters() const {
    return tagParameters_;
  }

  // Replaces `<marker>NAME<marker>` by the value of the request parameter NAME (looked up in upper
  // case; a found value counts as read). A parameter that is missing, or empty while `keepEmpty`
  // is off, leaves the marker in the text, closing marker included. Two markers in a row do not
  // stand for one. The rebuilt text replaces the text and the cursor goes to the start. Returns
  // the number of substitutions.
  int SubstituteParameters(ParameterMap& parameters, char marker, bool keepEmpty);
  // The same, with `filter` deciding what each usable value writes (a refused value writes
  // nothing and is not counted), and the rebuilt text's pieces appended to `pieces` when given.
  int SubstituteParameters(ParameterMap& parameters, char marker, bool keepEmpty,
                           const SubstitutionFilter& filter,
                           std::vector<SubstitutionPiece>* pieces);

  // Remembers the cursor's offset; Rewind returns the cursor there.
  void MarkPosition() { savedOffset_ = cursor_; }
  void Rewind() { cursor_ = savedOffset_ < text_.size() ? savedOffset_ : text_.size(); }

  // The loaded text, the cursor's offset from its start, and the text from the cursor on.
  const std::string& Text() const { return text_; }
  std::size_t CursorOffset() const { return cursor_; }
  bool AtEnd() const { return cursor_ >= text_.size(); }
  std::string_view Remaining() const {
    return AtEnd() ? std::string_view() : std::string_view(text_).substr(cursor_);
  }

 private:
  std::string text_;
  std::size_t cursor_ = 0;
  std::size_t savedOffset_ = 0;
  std::map<std::string, std::string, std::less<>> tagParameters_;
};

}  // namespace zelto
