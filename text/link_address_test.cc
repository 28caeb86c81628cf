/*
 * Tests the scheme check with a table of addresses and verdicts, and the escaping with three exact
 * results.
 */
#include "text/link_address.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

// The refused script addresses each carry a disguise or none: mixed case, leading blanks or
// control bytes, tabs or line ends inside the word, or a character reference. "//example.com/x"
// passes because its '/' comes before any ':'.
TEST(LinkAddressTest, PermittedSchemesAndRelativeAddresses) {
  struct Row {
    std::string address;
    bool permitted;
  } rows[] = {
      {"http://example.com/", true},
      {"HTTPS://example.com/a?b=c&d=e", true},
      {"mailto:sales@example.com", true},
      {"ftp://files.example.com/x", true},
      {"details.htm", true},
      {"/cgi-bin/ZeltoSrv.exe?RowDetail&Key=1", true},
      {"//example.com/x", true},
      {"?a=1&b=2", true},
      {"#top", true},
      {"", true},
      {"page&amp;more.htm", false},  // a '&' before any '/', '?', '#' or ':'
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {" javascript:alert(1)", false},
      {"\x01\x1fjavascript:alert(1)", false},
      {"java\tscript:alert(1)", false},
      {"java\nscript:alert(1)", false},
      {"java\r\nscript:alert(1)", false},
      {"javascript&#58;alert(1)", false},
      {"&#106;avascript:alert(1)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"vbscript:msgbox(1)", false},
      {"file:///etc/passwd", false},
      {"htt\tp://example.com", true},  // a tab inside is ignored: http
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsPermittedLinkAddress(row.address), row.permitted) << row.address;
  }
}

TEST(LinkAddressTest, EscapedUnquotedAddress) {
  EXPECT_EQ(EscapedUnquotedAddress("http://x/a?b=1&c=2"), "http://x/a?b=1&amp;c=2");
  // Left as it is, the space would end the unquoted value and start a new attribute.
  EXPECT_EQ(EscapedUnquotedAddress("http://x onmouseover=alert(1)"),
            "http://x%20onmouseover=alert(1)");
  // Markup characters become entities, while tab (0x09) and line feed (0x0A) become "%09" and
  // "%0a".
  EXPECT_EQ(EscapedUnquotedAddress("a\"><script>\t\n"), "a&quot;&gt;&lt;script&gt;%09%0a");
}

}  // namespace
}  // namespace zelto
