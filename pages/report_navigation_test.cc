// The keys list of the ZeltoKeys cookie and the rows that FIRST, PREVIOUS, NEXT and LAST lead to.
#include "pages/report_navigation.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

// The cookie is found before or after others, and its name is matched with its letter case, so
// "zeltokeys" gives an empty list. "|" and "||" give one too, as no key stands between bars.
TEST(ReportNavigationTest, KeysListComesFromTheZeltoKeysCookieAlone) {
  struct Case {
    const char* cookie;
    const char* list;
  };
  const Case cases[] = {
      {"ZeltoKeys=|17|23|5|", "17|23|5"},
      {"ZeltoKeys=|17|23|5|; Lang=e", "17|23|5"},
      {"Lang=e; ZeltoKeys=|17|23|5|", "17|23|5"},
      {"ZeltoKeys=|17|", "17"},
      {"ZeltoKeys=|", ""},
      {"ZeltoKeys=||", ""},
      {"ZeltoKeys=", ""},
      {"zeltokeys=|17|23|", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysListFromCookie(c.cookie), c.list) << c.cookie;
}

TEST(ReportNavigationTest, TargetsFollowTheListOrStayOnTheCurrentKey) {
  struct Case {
    const char* list;
    const char* key;
    const char* next;
    const char* previous;
    const char* first;
    const char* last;
  };
  // In "17|23|5" the end keys do not wrap round: 17 stays put for PREVIOUS and 5 for NEXT. An
  // unlisted key such as 3 stays put for both, yet FIRST and LAST still lead to 17 and 5.
  const Case cases[] = {
      {"17|23|5", "17", "23", "17", "17", "5"},
      {"17|23|5", "23", "5", "17", "17", "5"},
      {"17|23|5", "5", "5", "23", "17", "5"},
      {"17|23|5", "3", "3", "3", "17", "5"},  // a key matches whole entries only
      {"17|23|5", "2", "2", "2", "17", "5"},
      {"", "23", "23", "23", "23", "23"},    // without the cookie
      {"17", "17", "17", "17", "17", "17"},  // one entry: no bar
      {"a b|O'Hara|x", "O'Hara", "x", "a b", "a b", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NavigationTarget(ReportLink::kNext, c.list, c.key), c.next) << c.list << " " << c.key;
    EXPECT_EQ(NavigationTarget(ReportLink::kPrevious, c.list, c.key), c.previous) << c.key;
    EXPECT_EQ(NavigationTarget(ReportLink::kFirst, c.list, c.key), c.first) << c.key;
    EXPECT_EQ(NavigationTarget(ReportLink::kLast, c.list, c.key), c.last) << c.key;
  }
}

TEST(ReportNavigationTest, AddressJoinsItsPieces) {
  // The pieces are given by position, and all are strings, so a change in the order of the
  // struct's fields would still compile but put them in the wrong places.
  EXPECT_EQ(RowDetailAddressText({"ZeltoSrv.exe", "detail.htz", "5", "Cars/Cars", "Id"}),
            "ZeltoSrv.exe?RowDetail&Page=detail.htz&Key=5&Project=Cars/Cars&KeyColumn=Id");
}

}  // namespace
}  // namespace zelto
