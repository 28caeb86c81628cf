/*
 * Feeds small configuration texts through ReadAdministratorSettings and compares the resulting
 * origin. The cases cover a missing, plain, wildcard, empty, tab-holding and overlong value.
 */
#include "cgi/administrator_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace zelto {
namespace {

TEST(AdministratorSettingsTest, JsonAllowOriginIsAnOriginOrNothing) {
  struct Case {
    std::string file;
    std::string origin;
  } cases[] = {
      {"[Administrator]\nQuery Timeout = 5\n", ""},  // control: not set
      {"[Administrator]\nJson Allow Origin = https://shop.example\n", "https://shop.example"},
      {"[administrator]\njson allow origin = *\n", "*"},
      {"[Administrator]\nJson Allow Origin =\n", ""},
      {"[Administrator]\nJson Allow Origin = https://a.example\tX-Other: 1\n", ""},
      {"[Administrator]\nJson Allow Origin = " + std::string(300, 'a') + "\n", ""},  // too long
  };
  // ReadAdministratorSettings tests for control characters but not for length, so the
  // 300-character case depends on what the store's ReadText gives back.
  for (const Case& c : cases) {
    const AdministratorSettings settings =
        ReadAdministratorSettings(config::ConfigStore::FromText(c.file));
    EXPECT_EQ(settings.jsonAllowOrigin, c.origin) << c.file;
  }
}

}  // namespace
}  // namespace zelto
