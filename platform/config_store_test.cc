/*
 * Feeds the store short INI texts or files and checks which keys and values come back, and which
 * are reported as missing. The parsing cases work on text in memory through `FromText`; the last
 * two tests go through `FromFile` and `Open`, with a `ScopedEnvironment` supplying the path
 * variable. The tests share only the constant sample text, so their order does not matter.
 */
#include "platform/config_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/cgi_environment.h"
#include "platform/file_system.h"
#include "tests/support/temp_directory.h"

namespace zelto::config {
namespace {

constexpr char kSample[] =
    "; Zelto configuration\n"
    "# another comment\n"
    "[Directories\\127.0.0.1]\n"
    "  ZLT   =   D:\\zelto\\projects  \n"
    "ZeltoIcons = /icons/\n"
    "  Indented = kept ; with semicolon\r\n"
    "Empty =\n"
    "\n"
    "[ administrator ]\n"
    "Use Localhost = 0\n"
    "Bad Number = 12abc\n"
    "Big Number = 4294967296\n"
    "Negative = -7\n"
    "Two Signs = +-7\n"
    "[Installation]\n"
    "Zelto Graphics Directory = /srv/graphics\n"
    "[Directories\\192.0.2.7]\n";

TEST(ConfigStoreTest, ReadsSectionsAndValuesWithoutRegardToCase) {
  ConfigStore store = ConfigStore::FromText(kSample);
  std::optional<ConfigKey> local = store.OpenKey("directories\\127.0.0.1");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->ReadText("zlt"), "D:\\zelto\\projects");
  EXPECT_EQ(local->ReadText("ZELTOICONS"), "/icons/");
  // A `;` opens a comment only at the start of a line, so it stays in the value here; the carriage
  // return goes with the trailing blanks.
  EXPECT_EQ(local->ReadText("Indented"), "kept ; with semicolon");
  // An empty value is still present, unlike the missing name on the next line.
  EXPECT_EQ(local->ReadText("Empty"), "");
  EXPECT_EQ(local->ReadText("Missing"), std::nullopt);

  std::optional<ConfigKey> admin = store.OpenKey("Administrator");
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->ReadInteger("use localhost"), 0);
  EXPECT_EQ(admin->ReadInteger("Bad Number"), std::nullopt);
  // 4294967296 is 2 to the power 32, so a conversion that wrapped would give 0 here instead of
  // nothing.
  EXPECT_EQ(admin->ReadInteger("Big Number"), std::nullopt);
  EXPECT_EQ(admin->ReadInteger("Negative"), -7);
  EXPECT_EQ(admin->ReadInteger("Two Signs"), std::nullopt);
  EXPECT_EQ(admin->ReadInteger("Missing"), std::nullopt);

  EXPECT_EQ(store.OpenKey("INSTALLATION")->ReadText("Zelto Graphics Directory"), "/srv/graphics");
  // A section without values is still a key.
  EXPECT_TRUE(store.OpenKey("Directories\\192.0.2.7"));
  EXPECT_FALSE(store.OpenKey("Directories\\10.0.0.1"));
  // Sections exist below this path, but a parent is a key only if it has a section of its own.
  EXPECT_FALSE(store.OpenKey("Directories"));
}

TEST(ConfigStoreTest, TextValuesOf300BytesOrMoreAreMissing) {
  // 299 bytes and a terminator just fill the 300-byte buffer; 300 is the first length that no
  // longer fits.
  struct Row {
    std::size_t length;
    bool present;
  } rows[] = {{299, true}, {300, false}, {5000, false}};
  for (const Row& row : rows) {
    std::string value(row.length, 'v');
    ConfigStore store = ConfigStore::FromText("[K]\nZLT = " + value + "\nAfter = ok\n");
    std::optional<ConfigKey> key = store.OpenKey("K");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadText("ZLT").has_value(), row.present) << row.length;
    if (row.present) {
      EXPECT_EQ(*key->ReadText("ZLT"), value);
    }
    // The long line neither spills into nor hides the next one.
    EXPECT_EQ(key->ReadText("After"), "ok") << row.length;
    EXPECT_EQ(key->ReadText(value.substr(0, 10)), std::nullopt);
  }
}

TEST(ConfigStoreTest, OverlongSectionNamesAreIgnoredNotCut) {
  // The name is 12 + 60 = 72 characters. Looking up its first 49 as well shows that no shortened
  // key was stored.
  std::string name = "Directories\\" + std::string(60, 'x');
  ConfigStore store = ConfigStore::FromText("[" + name + "]\nZLT = a\n[K]\nZLT = b\n");
  EXPECT_FALSE(store.OpenKey(name));
  EXPECT_FALSE(store.OpenKey(name.substr(0, 49)));
  EXPECT_EQ(store.OpenKey("K")->ReadText("ZLT"), "b");
}

TEST(ConfigStoreTest, MissingFileIsAStoreWithoutKeys) {
  EXPECT_EQ(ConfigStore::FromFile("/nonexistent/zelto.conf").KeyCount(), 0u);
  cgienv::ScopedEnvironment env(cgienv::Variables{{"ZELTO_CONFIG", "/nonexistent/zelto.conf"}});
  EXPECT_EQ(ConfigStore::Open().KeyCount(), 0u);
}

TEST(ConfigStoreTest, OpenReadsTheFileNamedByZeltoConfig) {
  zelto::testing::TempDirectory directory("zelto-config");
  std::string path = directory.Path("zelto.conf");
  // Asserted, because without the file `OpenKey` below would give nothing and `->` on it would be
  // undefined.
  ASSERT_TRUE(fs::WriteFileAtomic(path, "[Administrator]\nUse Localhost = 3\n"));
  {
    cgienv::ScopedEnvironment env(cgienv::Variables{{"ZELTO_CONFIG", path}});
    EXPECT_EQ(ConfigStore::Open().OpenKey("Administrator")->ReadInteger("Use Localhost"), 3);
  }
}

}  // namespace
}  // namespace zelto::config
