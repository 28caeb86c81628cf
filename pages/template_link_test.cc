/*
 * Checks the exact opening tag that ValueLinkOpening gives for each kind of value, and the empty
 * string for a refused scheme.
 */
#include "pages/template_link.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

// The row with the character reference holds neither ':' nor '/', so it takes the "http:" branch
// with "//".
TEST(TemplateLinkTest, SchemeByTheValue) {
  const struct {
    const char* value;
    const char* opening;
  } cases[] = {
      {"intranet", "<a href=http://intranet>"},
      {"docs/a.htm", "<a href=http:docs/a.htm>"},
      {"sales@example.com", "<a href=mailto:sales@example.com>"},
      {"https://example.com/x", "<a href=https://example.com/x>"},
      {"mailto:a@b", "<a href=mailto:a@b>"},
      {"javascript:alert(1)", ""},
      {" JavaScript:alert(1)", ""},
      {"data:text/html,x", ""},
      {"javascript&#58;alert(1)", "<a href=http://javascript&#58;alert(1)>"},  // an http address
  };
  for (const auto& c : cases) EXPECT_EQ(ValueLinkOpening(c.value), c.opening) << c.value;
}

}  // namespace
}  // namespace zelto
