/*
 * Runs tables of byte strings through the validator, the repair and the database decoder. The
 * first test ties validity to repair: a text is valid exactly when repairing it changes nothing,
 * and whatever repair returns must be valid. The second builds a decoder for each row's code page,
 * checks whether it converts, and decodes the same text twice with one decoder.
 */
#include "text/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8TextTest, ValidSequencesPassAndEveryBrokenByteIsReplaced) {
  struct Row {
    const char* label;
    // A std::string rather than a C string, so that the row with an embedded NUL keeps all three
    // bytes.
    std::string text;
    std::string repaired;
  } rows[] = {
      {"ASCII", "Honda Civic", "Honda Civic"},
      {"empty", "", ""},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97", "é€🚗"},
      {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"a NUL byte is a character", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"Latin-1 e acute", "caf\xE9", "caf" + kFffd},
      {"a lone continuation byte", "\x80x", kFffd + "x"},
      {"overlong slash", "\xC0\xAF", kFffd + kFffd},
      {"overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
      {"a surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"cut at the end", "ab\xE2\x82", "ab" + kFffd + kFffd},
      {"lead byte before ASCII",
       "\xC3"
       "A",
       kFffd + "A"},
      {"0xFF", "\xFF", kFffd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Validity has no column of its own: a row claims it by giving its input again as `repaired`.
    EXPECT_EQ(IsValidUtf8(row.text), row.text == row.repaired);
    EXPECT_EQ(RepairUtf8(row.text), row.repaired);
    EXPECT_TRUE(IsValidUtf8(RepairUtf8(row.text)));
  }
}

TEST(Utf8TextTest, DatabaseTextsAreConvertedFromTheDeclaredCodePage) {
  struct Row {
    const char* codePage;
    // Literals such as "\x80" "5" are split because a hex escape swallows every hex digit after
    // it.
    std::string text;
    std::string utf8;
    // Tells whether a converter was opened, not whether it was used: the ASCII and empty latin1
    // rows expect true although ToUtf8 bypasses iconv for them.
    bool converting;
  } rows[] = {
      {"", "caf\xC3\xA9", "café", false},     // nothing declared: valid passes
      {"", "caf\xE9", "caf" + kFffd, false},  // ... and broken is repaired
      {"latin1",
       "caf\xE9 \x80"
       "5",
       "café €5", true},  // MySQL's latin1: Windows-1252
      {"LATIN1", "\xE9", "é", true},
      {"ISO-8859-1", "\xE9\x80", "é\xC2\x80", true},  // 0x80 is a C1 control there
      {"ISO-8859-15", "\xA4", "€", true},
      {"CP1252", "\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D", true},
      {"windows-1252", "\x81", kFffd, true},  // a byte Windows-1252 lacks
      {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет", true},
      {"utf8mb4", "caf\xC3\xA9\xE9", "café" + kFffd, false},  // UTF-8 itself: repaired only
      {"utf8", "\xC3\xA9", "é", false},
      {"no-such-code-page", "caf\xE9", "caf" + kFffd, false},  // unknown: repaired
      {"latin1", "plain", "plain", true},
      {"latin1", "", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.codePage) + ": " + row.text);
    DatabaseTextDecoder decoder(row.codePage);
    EXPECT_EQ(decoder.converting(), row.converting);
    EXPECT_EQ(decoder.ToUtf8(row.text), row.utf8);
    EXPECT_EQ(decoder.ToUtf8(row.text), row.utf8) << "the same again (no state carried over)";
  }
}

}  // namespace
}  // namespace zelto
