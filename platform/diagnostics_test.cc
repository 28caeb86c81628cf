/*
 * Exercises the one-line failure report: the Note functions collect details and FailureLine
 * renders them. BeginRequest opens every round because the notes outlive a call and would
 * otherwise leak into the next expectation.
 */
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

namespace zelto::diag {
namespace {

TEST(DiagnosticsTest, OneLineWithThePageAndTheLastDatabaseFailure) {
  BeginRequest();
  EXPECT_FALSE(FailureNoted());
  // Of two database failures the line shows the later one's sqlstate, driver text and statement,
  // the reverse of the rule for pages.
  NoteDatabaseFailure("08001", "cannot reach the server", "");
  NoteDatabaseFailure("42S22", "no such column: \"Pirce\"", "SELECT Pirce FROM Cars");
  NoteFailurePage("Bad result set.");
  NoteFailurePage("a later page");  // the first failure is the one the visitor saw
  EXPECT_TRUE(FailureNoted());
  EXPECT_EQ(FailureLine("ZeltoSrv", "Table", "Cars/Cars"),
            "ZeltoSrv: command=\"Table\" project=\"Cars/Cars\" page=\"Bad result set.\" "
            "sqlstate=\"42S22\" driver=\"no such column: \\\"Pirce\\\"\" "
            "statement=\"SELECT Pirce FROM Cars\"");

  BeginRequest();
  // With no database failure noted, the sqlstate, driver and statement fields vanish, whereas an
  // empty project still prints as project="".
  NoteFailurePage("Page field not found.");
  EXPECT_EQ(FailureLine("ZeltoSrv", "RowDetail", ""),
            "ZeltoSrv: command=\"RowDetail\" project=\"\" page=\"Page field not found.\"");
}

TEST(DiagnosticsTest, PasswordsNeverShowAndLongValuesAreCut) {
  BeginRequest();
  // An empty secret must not alter the text: below, just the two occurrences of s3cret turn into
  // four asterisks each.
  NoteSecret("");
  NoteSecret("s3cret");
  // Of the 3000 characters, 2000 are kept and "..." follows.
  NoteDatabaseFailure("28000", "login s3cret refused for s3cret", std::string(3000, 'x'));
  NoteFailurePage("Database Connection Error.");
  const std::string line = FailureLine("ZeltoSrv", "Template", "P");
  EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  EXPECT_NE(line.find("driver=\"login **** refused for ****\""), std::string::npos) << line;
  EXPECT_NE(line.find("statement=\"" + std::string(2000, 'x') + "...\""), std::string::npos);

  BeginRequest();  // a new request forgets the secret and the failure
  NoteFailurePage("s3cret");
  EXPECT_EQ(FailureLine("ZeltoPub", "Publish", ""),
            "ZeltoPub: command=\"Publish\" project=\"\" page=\"s3cret\"");
}

}  // namespace
}  // namespace zelto::diag
