/*
 * Runs tables of small cases through ResolveRestrictionTemplate and KeyRestriction and compares
 * the exact SQL text, spaces included. Ordinary values come first, then values that carry quotes,
 * braces, carets or SQL of their own, then the marking of fields as read, and last the key
 * restriction with accepted and refused keys. Each table row carries its own input and, where it
 * has one, a label that is printed when the comparison fails.
 */
#include "engine/request/restriction_template.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/zelto_column.h"
#include "model/zelto_doc.h"

namespace zelto {
namespace {

ParameterMap Params(std::initializer_list<std::pair<const char*, const char*>> entries) {
  ParameterMap map;
  for (const auto& [name, value] : entries) map.emplace(name, CFormValue(value));
  return map;
}

// Spaces outside braces survive a dropped group, which is why "PRICE > 0 {AND ...}" without its
// field gives "PRICE > 0 " with the trailing blank. Marker names match fields without regard to
// case, as `^state^` with the field STATE shows.
TEST(RestrictionTemplateTest, GroupsAndValuesTable) {
  struct Case {
    const char* label;
    const char* text;
    std::initializer_list<std::pair<const char*, const char*>> fields;
    const char* expected;
  } cases[] = {
      {"control: quoted value", "STATE = '^STATE^'", {{"STATE", "TX"}}, "STATE = 'TX'"},
      {"plain text stays", "PRICE > 0", {}, "PRICE > 0"},
      {"group taken",
       "PRICE > 0 {AND STATE = '^state^'}",
       {{"STATE", "TX"}},
       "PRICE > 0 AND STATE = 'TX'"},
      {"group dropped without its field", "PRICE > 0 {AND STATE = '^STATE^'}", {}, "PRICE > 0 "},
      {"group dropped for an empty field", "{STATE = '^STATE^'}", {{"STATE", ""}}, ""},
      {"one of two groups", "{A = ^A^}{ AND B = ^B^}", {{"B", "2"}}, " AND B = 2"},
      {"group needs every marker", "{A = ^A^ AND B = ^B^}", {{"A", "1"}}, ""},
      {"number outside quotes", "ID = ^ID^", {{"ID", " 17 "}}, "ID = 17"},
      {"decimal and exponent", "X > ^X^", {{"X", "-1.5e3"}}, "X > (-1.5e3)"},
      {"negative number never makes a comment", "X -^N^", {{"N", "-5"}}, "X -(-5)"},
      {"missing marker outside a group stays", "A = ^NOSUCH^", {}, "A = ^NOSUCH^"},
      {"unclosed group runs to the end", "A = 1 {AND B = ^B^", {{"B", "2"}}, "A = 1 AND B = 2"},
      {"brace outside a group is text", "A = 1 } B", {}, "A = 1 } B"},
  };
  for (const Case& c : cases) {
    // A fresh map for each case, because resolving marks the values it uses as read.
    ParameterMap params = Params(c.fields);
    EXPECT_EQ(ResolveRestrictionTemplate(c.text, params), c.expected) << c.label;
  }
}

// A value between quotes keeps its whole text with each single quote doubled, so x'-- becomes
// 'x''--'. A non-number outside quotes is refused: in a group it removes the group, outside one it
// leaves just the text around the marker, as in "ID = ".
TEST(RestrictionTemplateTest, InjectionAttemptsStayLiterals) {
  struct Case {
    const char* label;
    const char* text;
    std::initializer_list<std::pair<const char*, const char*>> fields;
    const char* expected;
  } cases[] = {
      {"control", "{NAME = '^N^'}", {{"N", "Smith"}}, "NAME = 'Smith'"},
      {"quote in a quoted value",
       "{NAME = '^N^'}",
       {{"N", "x' OR '1'='1"}},
       "NAME = 'x'' OR ''1''=''1'"},
      {"comment in a quoted value",
       "NAME = '^N^' AND A = 1",
       {{"N", "x'--"}},
       "NAME = 'x''--' AND A = 1"},
      {"text outside quotes drops its group",
       "A = 1 {AND ID = ^ID^}",
       {{"ID", "1 OR 1=1"}},
       "A = 1 "},
      {"statement outside quotes", "{ID = ^ID^}", {{"ID", "1; DROP TABLE cars"}}, ""},
      {"text outside quotes outside a group", "ID = ^ID^", {{"ID", "1 OR 1=1"}}, "ID = "},
      {"brace in a value cannot end a group",
       "{A = '^A^'}{ AND B = '^B^'}",
       {{"A", "}' OR 1=1 {"}},
       "A = '}'' OR 1=1 {'"},
      {"caret in a value is not a marker",
       "{A = '^A^'}",
       {{"A", "^B^"}, {"B", "' OR 1=1"}},
       "A = '^B^'"},
      // The dropped first group holds an odd quote; quoting is judged on the text that is kept,
      // so B stands outside quotes and must be a number.
      {"dropped group with an odd quote",
       "{it's ^X^} AND B = ^B^",
       {{"B", "1 OR 1=1"}},
       " AND B = "},
      {"dropped group with an odd quote, number",
       "{it's ^X^} AND B = ^B^",
       {{"B", "7"}},
       " AND B = 7"},
  };
  for (const Case& c : cases) {
    ParameterMap params = Params(c.fields);
    EXPECT_EQ(ResolveRestrictionTemplate(c.text, params), c.expected) << c.label;
  }
}

// Only fields that a marker names are marked: STATE stands in the template, OTHER does not.
TEST(RestrictionTemplateTest, ValuesCountAsRead) {
  ParameterMap params = Params({{"STATE", "TX"}, {"OTHER", "1"}});
  ResolveRestrictionTemplate("{S = '^STATE^'}", params);
  EXPECT_TRUE(params.at("STATE").WasRead());
  EXPECT_FALSE(params.at("OTHER").WasRead());
}

// A quoted key passes only if every inner quote is paired: in 'O'Brien' the quote after O is
// followed by B, so the key is refused, while '' is an accepted empty text.
TEST(RestrictionTemplateTest, KeyRestrictionTable) {
  CR7zeltoDoc project;
  // Fills index 0, the rank column's place, which KeyRestriction skips; ID is therefore column 1.
  project.grid.columns.push_back(std::make_shared<CZeltoColumn>());
  for (const char* name : {"ID", "Name", "Order Date"}) {
    auto column = std::make_shared<CZeltoColumn>();
    column->name = name;
    project.grid.columns.push_back(column);
  }
  // Angle brackets make it visible that the name went through the callback and in the project's
  // spelling: the key column "id" gives <ID>.
  auto quote = [](std::string_view name) { return "<" + std::string(name) + ">"; };
  struct Case {
    const char* column;
    const char* key;
    const char* expected;  // nullptr: no key restriction
  } cases[] = {
      {"ID", "17", "<ID>=17"},
      {"id", " 17 ", "<ID>=17"},
      {"ID", "-5", "<ID>=-5"},
      {"ID", "1e3", "<ID>=1e3"},
      {"Name", "'O''Brien'", "<Name>='O''Brien'"},
      {"name", "''", "<Name>=''"},
      {"Order Date", "'2002-03-04'", "<Order Date>='2002-03-04'"},
      {"ID", "", nullptr},
      {"", "17", nullptr},
      {"ID", "17 OR 1=1", nullptr},
      {"ID", "17; DELETE FROM cars", nullptr},
      {"Name", "'O'Brien'", nullptr},
      {"Name", "'a' OR 'b'='b'", nullptr},
      {"Name", "'unclosed", nullptr},
      {"Name", "'", nullptr},
      {"Name", "Smith", nullptr},
      {"ID=1 OR 1", "1", nullptr},
      {"Missing", "1", nullptr},
      {"Rank Column", "1", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> key = KeyRestriction(project, quote, c.column, c.key);
    std::string label = std::string(c.column) + " / " + c.key;
    // Refusals need their own branch, since a std::string must not be built from a null pointer.
    if (c.expected == nullptr) {
      EXPECT_EQ(key, std::nullopt) << label;
    } else {
      EXPECT_EQ(key, std::optional<std::string>(c.expected)) << label;
    }
  }
}

}  // namespace
}  // namespace zelto
