#include "publisher/password_hash.h"

#include <crypt.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/config_store.h"
#include "publisher/publisher_accounts.h"

namespace zelto {
namespace {

TEST(PasswordHashTest, NewHashesAreYescryptAndCheckOnlyTheirPassword) {
  std::optional<std::string> hash = HashPassword("s3cret pass");
  ASSERT_TRUE(hash);
  EXPECT_TRUE(hash->starts_with("$y$"));
  EXPECT_NE(HashPassword("s3cret pass"), hash);  // a fresh salt every time
  EXPECT_TRUE(PasswordMatchesHash("s3cret pass", *hash));
  EXPECT_FALSE(PasswordMatchesHash("s3cret pas", *hash));
  EXPECT_FALSE(PasswordMatchesHash("", *hash));
}

TEST(PasswordHashTest, AcceptsSha512AndRefusesOtherHashes) {
  crypt_data data{};
  // crypt_r returns a pointer into `data`, so each result is copied into a string before the next
  // call overwrites it.
  std::string sha512 = crypt_r("pw", "$6$saltsaltsalt$", &data);
  EXPECT_TRUE(PasswordMatchesHash("pw", sha512));
  EXPECT_FALSE(PasswordMatchesHash("px", sha512));
  std::string md5 = crypt_r("pw", "$1$saltsalt$", &data);
  EXPECT_FALSE(PasswordMatchesHash("pw", md5));
  std::string des = crypt_r("pw", "ab", &data);
  EXPECT_FALSE(PasswordMatchesHash("pw", des));
  EXPECT_FALSE(PasswordMatchesHash("pw", ""));
  // The bare prefix names an accepted scheme but carries no salt or digest, and must not be enough
  // by itself.
  EXPECT_FALSE(PasswordMatchesHash("pw", "$y$"));
  EXPECT_FALSE(PasswordMatchesHash("pw", "pw"));  // a password in clear is no hash
}

TEST(PublisherAccountsTest, AccountsOfThePublishersSection) {
  const std::string hash = *HashPassword("secret");
  const auto store =
      config::ConfigStore::FromText("[Publishers]\ndesigner = " + hash + "\nother = $6$x$broken\n");
  EXPECT_TRUE(IsPublisher(store, "designer", "secret"));
  EXPECT_TRUE(IsPublisher(store, "DESIGNER", "secret"));  // names compare without case
  EXPECT_FALSE(IsPublisher(store, "designer", "Secret"));
  EXPECT_FALSE(IsPublisher(store, "nobody", "secret"));
  EXPECT_FALSE(IsPublisher(store, "other", "secret"));
  EXPECT_FALSE(IsPublisher(store, "", ""));
  EXPECT_FALSE(IsPublisher(config::ConfigStore::FromText("[Directories\\127.0.0.1]\nZLT = x\n"),
                           "designer", "secret"));
  EXPECT_FALSE(IsPublisher(config::ConfigStore::FromText("[Publishers]\ndesigner = secret\n"),
                           "designer", "secret"));
}

// Every answer for a name costs one check of the same hashing, known name or not: the checks seen
// are of a configured account's hash, and an unknown name is refused whatever the check says.
std::vector<std::string>* checkedHashes = nullptr;
bool RecordingCheck(std::string_view, std::string_view hash) {
  checkedHashes->emplace_back(hash);
  return true;
}

TEST(PublisherAccountsTest, AnUnknownNameCostsTheCheckOfAKnownOne) {
  const std::string designer = *HashPassword("secret");
  const std::string ann = *HashPassword("other");
  const auto store = config::ConfigStore::FromText(
      "[Publishers]\nzed = broken\ndesigner = " + designer + "\nann = " + ann + "\n");
  struct Row {
    const char* user;
    bool accepted;
    std::string checked;
  } rows[] = {
      {"designer", true, designer}, {"ANN", true, ann}, {"nobody", false, ann}, {"", false, ann},
      {"zed", true, "broken"},  // the check decides
  };
  std::vector<std::string> seen;
  checkedHashes = &seen;
  for (const Row& row : rows) {
    seen.clear();
    EXPECT_EQ(IsPublisher(store, row.user, "pw", &RecordingCheck), row.accepted) << row.user;
    EXPECT_EQ(seen, std::vector<std::string>{row.checked}) << row.user;
  }
  // Without accounts nobody is anybody: nothing to check against.
  seen.clear();
  EXPECT_FALSE(IsPublisher(config::ConfigStore::FromText(""), "nobody", "pw", &RecordingCheck));
  EXPECT_EQ(seen, std::vector<std::string>{});
  checkedHashes = nullptr;
}

}  // namespace
}  // namespace zelto
