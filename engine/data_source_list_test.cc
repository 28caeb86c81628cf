// The ordered list of data sources in a connection setting.
#include "engine/data_source_list.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

// Each row pairs a setting with the names expected in order. " My Cars " keeps its outer blanks
// because text without a comma is not trimmed, while " , ,," has only empty pieces and so gives
// one empty name.
TEST(DataSourceListTest, CommasSeparateNamesAndAnythingElseIsOneName) {
  struct Case {
    const char* label;
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"one name", "ZeltoCars", {"ZeltoCars"}},
      {"one name stays as it stands", " My Cars ", {" My Cars "}},
      {"empty", "", {""}},
      {"two names", "Primary,Replica", {"Primary", "Replica"}},
      {"blanks around names",
       " Primary ,\tReplica 1 , Replica 2",
       {"Primary", "Replica 1", "Replica 2"}},
      {"empty pieces skipped", ",Primary,,Replica,", {"Primary", "Replica"}},
      {"commas only", " , ,", {""}},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the label tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(DataSourceList(c.text), c.names) << c.label;
}

}  // namespace
}  // namespace zelto
