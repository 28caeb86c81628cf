/*
 * Scans a text behind one cursor and rewrites its markers. NextToken and NextChunk move the cursor
 * past what they return; ParseTagParameters draws on NextToken, so it starts at the cursor and
 * runs to the end of the text. The parameters it stores stay until Load or until they are taken.
 * Substitution ignores the cursor, works on the whole text and leaves the cursor at the start of
 * the result.
 */
#include "text/template_text.h"

#include "platform/ascii_text.h"

namespace zelto {

void TemplateText::Load(std::string_view text) {
  std::size_t nul = text.find('\0');
  // The new string is complete before text_ is replaced, so `text` may be a view into the current
  // text_.
  text_ = std::string(nul == std::string_view::npos ? text : text.substr(0, nul));
  cursor_ = 0;
  savedOffset_ = 0;
  tagParameters_.clear();
}

std::optional<std::string> TemplateText::NextToken(std::string_view delimiters,
                                                   std::string_view quotes) {
  while (cursor_ < text_.size() && delimiters.find(text_[cursor_]) != std::string_view::npos) {
    ++cursor_;
  }
  if (cursor_ >= text_.size()) return std::nullopt;
  char first = text_[cursor_];
  if (!quotes.empty() && quotes.find(first) != std::string_view::npos) {
    std::size_t close = text_.find(first, cursor_ + 1);
    if (close != std::string::npos) {
      // Can be empty: '' gives an empty token, not none, so a loop over tokens goes on.
      std::string token = text_.substr(cursor_ + 1, close - cursor_ - 1);
      cursor_ = close + 1;
      return token;
    }
  }
  std::size_t end = text_.find_first_of(delimiters, cursor_);
  if (end == std::string::npos) {
    std::string token = text_.substr(cursor_);
    cursor_ = text_.size();
    return token;
  }
  std::string token = text_.substr(cursor_, end - cursor_);
  cursor_ = end + 1;
  return token;
}

std::optional<std::string> TemplateText::NextChunk(std::string_view delimiters) {
  if (cursor_ >= text_.size()) return std::nullopt;
  std::size_t end = text_.find_first_of(delimiters, cursor_);
  std::string chunk;
  if (end == std::string::npos) {
    chunk = text_.substr(cursor_);
    cursor_ = text_.size();
  } else {
    chunk = text_.substr(cursor_, end - cursor_);
    cursor_ = end + 1;
  }
  // None does not prove the end: a loop that runs until none stops at the first empty chunk, and
  // AtEnd tells whether text is left.
  if (chunk.empty()) return std::nullopt;
  return chunk;
}

int TemplateText::ParseTagParameters(std::string_view delimiters, std::string_view quotes) {
  int stored = 0;
  for (;;) {
    std::optional<std::string> name = NextToken(delimiters);
    if (!name) break;
    // Pairs are formed by position alone, as = is just another delimiter by default: "Grey Link=x"
    // stores GREY with the value "Link" and drops x.
    std::optional<std::string> value = NextToken(delimiters, quotes);
    if (!value) break;
    tagParameters_[ToUpperAscii(*name)] = std::move(*value);
    ++stored;
  }
  return stored;
}

std::string TemplateText::PeekParameter(std::string_view name) const {
  auto it = tagParameters_.find(ToUpperAscii(name));
  return it == tagParameters_.end() ? std::string() : it->second;
}

std::string TemplateText::TakeParameter(std::string_view name) {
  auto it = tagParameters_.find(ToUpperAscii(name));
  if (it == tagParameters_.end()) return std::string();
  std::string value = it->second;
  // An empty value stays, so RemainingParameters still writes its name. `value` is a copy because
  // erase destroys the stored string.
  if (!value.empty()) tagParameters_.erase(it);
  return value;
}

std::string TemplateText::RemainingParameters(char equals, char separator) const {
  std::string out;
  for (const auto& [name, value] : tagParameters_) {
    if (!out.empty()) out.push_back(separator);
    out += name;
    out.push_back(equals);
    out += value;
  }
  return out;
}

int TemplateText::SubstituteParameters(ParameterMap& parameters, char marker, bool keepEmpty) {
  return SubstituteParameters(parameters, marker, keepEmpty, SubstitutionFilter(), nullptr);
}

int TemplateText::SubstituteParameters(ParameterMap& parameters, char marker, bool keepEmpty,
                                       const SubstitutionFilter& filter,
                                       std::vector<SubstitutionPiece>* pieces) {
  std::vector<SubstitutionPiece> local;
  std::vector<SubstitutionPiece>& out = pieces != nullptr ? *pieces : local;
  // `pieces` may already hold entries; only those added from here on make up the new text, though
  // the filter sees them all.
  const std::size_t firstPiece = out.size();
  const std::string markerText(1, marker);
  auto writeText = [&](std::string text) {
    out.push_back(SubstitutionPiece{SubstitutionPiece::kText, std::move(text), {}});
  };

  // The text cut at every marker, empty pieces kept: chunk i + 1 follows the i-th marker. Taken
  // two at a time, text and name; an empty chunk is an empty text (never a parameter name), so
  // every marker that does not open a replaced name comes back and no text is lost.
  std::vector<std::string> chunks;
  for (std::size_t from = 0;;) {
    std::size_t at = text_.find(marker, from);
    if (at == std::string::npos) {
      chunks.push_back(text_.substr(from));
      break;
    }
    chunks.push_back(text_.substr(from, at - from));
    from = at + 1;
  }
  std::size_t next = 0;
  auto take = [&]() -> std::optional<std::string> {
    if (next >= chunks.size()) return std::nullopt;
    return std::move(chunks[next++]);
  };

  int count = 0;
  std::optional<std::string> s = take();
  std::optional<std::string> p = take();
  // `s` is text still to be written, `p` the chunk after the next marker and so a candidate name.
  while (s || p) {
    if (s && !s->empty()) writeText(std::move(*s));
    if (!p) {
      s.reset();
      p = take();
      continue;
    }
    std::string name = ToUpperAscii(*p);
    auto it = name.empty() ? parameters.end() : parameters.find(name);
    bool usable = false;
    if (it != parameters.end()) {
      // Counts as read even when the value is empty and the marker stays in the text.
      it->second.MarkRead();
      usable = keepEmpty || !it->second.Peek().empty();
    }
    if (!usable) {
      // Only the opening marker is written; the failed name becomes text, and the marker after it
      // may open the next name. "^NOSUCH^COLOR^" thus gives "^NOSUCH" and then the value of COLOR.
      writeText(markerText);
      s = std::move(p);
      p = take();
      continue;
    }
    const std::string& value = it->second.Peek();
    if (filter) {
      std::optional<std::string> written = filter(out, name, value);
      if (written) {
        out.push_back(SubstitutionPiece{SubstitutionPiece::kValue, std::move(*written), name});
        ++count;
      } else {
        out.push_back(SubstitutionPiece{SubstitutionPiece::kRefused, {}, name});
      }
    } else {
      out.push_back(SubstitutionPiece{SubstitutionPiece::kValue, value, name});
      ++count;
    }
    s = take();
    p = take();
  }

  std::string rebuilt;
  // Values are joined in as they are and not scanned again in this call, so a marker inside a
  // value stays plain text.
  for (std::size_t i = firstPiece; i < out.size(); ++i) rebuilt += out[i].text;
  text_ = std::move(rebuilt);
  cursor_ = 0;
  return count;
}

}  // namespace zelto
