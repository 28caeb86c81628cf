/*
 * Turns a notice's kind and pieces into the words a visitor reads. One table pairs each kind with
 * its stable word and a sentence pattern, and a single lookup serves both. The sentence builder
 * fills the pattern's placeholders; the plain-text builder calls it and appends the suggestions.
 */
#include "cgi/target_notice.h"

namespace zelto {
namespace {

// Every notice text. {label} is the column, {value} the visitor's target, {reading} what was read
// or the form the column reads.
struct NoticeEntry {
  TargetNotice::Kind kind;
  std::string_view word;
  std::string_view text;
};

using Kind = TargetNotice::Kind;
// A new kind needs an entry here: a kind without one falls back to the first entry's word and
// text.
constexpr NoticeEntry kNoticeTexts[] = {
    {Kind::kNotANumber, "not-a-number",
     "{label}: \"{value}\" is not a number, so it was left out."},
    {Kind::kReadAsNumber, "read-as-number",
     "{label}: \"{value}\" was read as {reading}: only the number at its start counts."},
    {Kind::kNotInForm, "not-in-form", "{label}: \"{value}\" does not read as {reading}."},
    {Kind::kTwoDigitYear, "two-digit-year",
     "{label}: \"{value}\" was read as {reading}: a two-digit year is one of the 1900s."},
    {Kind::kNoSuchValue, "no-such-value", "{label}: no row has \"{value}\"."},
    {Kind::kNoPartMatch, "no-part-match", "{label}: no row contains \"{value}\"."},
    {Kind::kNothingClose, "nothing-close", "No row comes close to the targets."},
    {Kind::kNoTarget, "no-target", "Enter at least one target to rank the rows."},
};

const NoticeEntry& EntryOf(Kind kind) {
  for (const NoticeEntry& entry : kNoticeTexts) {
    if (entry.kind == kind) return entry;
  }
  return kNoticeTexts[0];
}

std::string Plain(std::string_view text) { return std::string(text); }

}  // namespace

std::string_view NoticeKindWord(TargetNotice::Kind kind) { return EntryOf(kind).word; }

// Text put in for a placeholder is not scanned again, so a value of "{label}" appears as typed.
// The table's own wording does not go through `escape`.
std::string NoticeSentence(const TargetNotice& notice, std::string (*escape)(std::string_view)) {
  if (escape == nullptr) escape = &Plain;
  const std::string_view text = EntryOf(notice.kind).text;
  std::string sentence;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) {
      sentence.append(text.substr(i));
      break;
    }
    sentence.append(text.substr(i, open - i));
    // Every '{' in the table needs a '}' after it: without one, close + 1 wraps to 0 and the scan
    // starts over.
    const std::size_t close = text.find('}', open);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (name == "label") {
      sentence += escape(notice.columnLabel);
    } else if (name == "value") {
      sentence += escape(notice.value);
    } else if (name == "reading") {
      sentence += escape(notice.reading);
    }
    i = close + 1;
  }
  return sentence;
}

// Index 0 is tested first, so a lone suggestion gets the opening words and not " or ". With count
// 3, index 1 gives ", " and index 2 gives " or ".
std::string_view SuggestionJoin(std::size_t index, std::size_t count) {
  if (index == 0) return " Did you mean ";
  return index + 1 == count ? " or " : ", ";
}

std::string NoticeText(const TargetNotice& notice) {
  std::string text = NoticeSentence(notice);
  const std::size_t count = notice.suggestions.size();
  for (std::size_t i = 0; i < count; ++i) {
    text += SuggestionJoin(i, count);
    text += notice.suggestions[i];
  }
  if (count > 0) text += kSuggestionEnd;
  return text;
}

}  // namespace zelto
