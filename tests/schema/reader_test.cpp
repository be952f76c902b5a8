/*
 * Feeds schema descriptions to readDescription() and checks the entries it returns or the error it
 * throws. The entries keep the order of the text, and each holds either a TypeDesc or an EnumDesc,
 * so the tests pick one by position and then by kind. Faulty input runs through a table of texts
 * and expected messages, and the embedded description is read once at the end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <quorin/error.hpp>
#include <quorin/schema/internal/schema.hpp>

namespace quorin::schema {
namespace {

using ::testing::HasSubstr;

// A refers to B and E before either is declared, so the reader must accept forward references.
TEST(Reader, ReadsEveryDefaultForm) {
  Description d = readDescription(R"(# comment
type A state 8
    n 10
    t "a\"b"
    r B
    ar [B] by "门客ID"
    an [0] by "id"
    at [""]
    e enum E 2
    pwd "" secret

enum E "quorin.E" "x" "y"
type B - 0
)",
                                  "t.schema");
  ASSERT_EQ(d.entries.size(), 3u);
  const auto& a = std::get<TypeDesc>(d.entries[0]);
  EXPECT_EQ(a.listed, Tree::State);
  ASSERT_EQ(a.fields.size(), 8u);
  EXPECT_EQ(a.fields[0].value.number, 10);
  EXPECT_EQ(a.fields[1].value.text, "a\"b");
  EXPECT_EQ(a.fields[2].value.kind, Default::Kind::Record);
  EXPECT_EQ(a.fields[3].value.key, "门客ID");
  // [0] and [""] are told apart by textTemplate; a key is present only where the line has `by`.
  EXPECT_TRUE(a.fields[4].value.scalarTemplate);
  EXPECT_FALSE(a.fields[4].value.textTemplate);
  EXPECT_TRUE(a.fields[5].value.textTemplate);
  EXPECT_EQ(a.fields[5].value.key, std::nullopt);
  EXPECT_EQ(a.fields[6].value.enumIndex, 2);
  EXPECT_TRUE(a.fields[7].secret);
  EXPECT_FALSE(a.fields[6].secret);
  EXPECT_EQ(std::get<EnumDesc>(d.entries[1]).values.size(), 2u);
  // The mark `-` leaves listed unset.
  EXPECT_EQ(std::get<TypeDesc>(d.entries[2]).listed, std::nullopt);
}

// A leading digit, a C++ keyword and a dot must all survive as part of a name.
TEST(Reader, NamesAreKeptAsWritten) {
  Description d =
      readDescription("type 683hdbuy never 2\n  auto 0\n  boxbonus.boxbonus Null\n", "t.schema");
  const auto& t = std::get<TypeDesc>(d.entries[0]);
  EXPECT_EQ(t.name, "683hdbuy");
  EXPECT_EQ(t.fields[0].name, "auto");
  EXPECT_EQ(t.fields[1].name, "boxbonus.boxbonus");
  EXPECT_EQ(t.fields[1].value.typeName, "Null");
}

TEST(Reader, ErrorsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A wrong field count is reported at the type's line, a repeated field at the line of the
  // repeat.
  const Case cases[] = {
      {"type A state 2\n  a 0\n", "t.schema:1: type `A` declares 2 fields but 1 follow"},
      {"type A state 1\n  a 0\n  b 0\n", "t.schema:1: type `A` declares 1 fields but 2 follow"},
      {"  a 0\n", "t.schema:1: a field line outside a type"},
      {"type A stat 0\n", "t.schema:1: unknown tree mark `stat`"},
      {"type A state x\n", "t.schema:1: expected a field count, not `x`"},
      {"type A state 2\n  a 0\n  a 1\n", "t.schema:3: type `A` declares field `a` twice"},
      {"type A state 0\ntype A state 0\n", "t.schema:2: `A` is declared twice"},
      {"type A state 1\n  a \"open\n", "t.schema:2: unterminated text"},
      {"type A state 1\n  a [B\n", "t.schema:2: expected `]`"},
      {"type A state 1\n  a 0 by \"id\"\n", "t.schema:2: only an array field takes a key"},
      {"type A state 1\n  a [1]\n", "t.schema:2: a number element template must be 0"},
      {"type A state 1\n  a enum E 0\n", "t.schema:2: enumeration positions count from 1"},
      {"type A state 1\n  a [B] sorted\n", "t.schema:2: unexpected `sorted`"},
      {"enum E \"quorin.E\"\n", "t.schema:1: enumeration `E` has no values"},
      {"struct A\n", "t.schema:1: expected `type` or `enum`, not `struct`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      readDescription(c.text, "t.schema");
      // ADD_FAILURE() lets the loop go on, so one missing error does not hide the remaining cases.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      // Matches a substring, so what() may hold more text around the message.
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

TEST(Reader, EmbeddedDescriptionLoads) {
  Description d = readDescription(embeddedDescription(), kDescriptionFile);
  EXPECT_EQ(std::get<TypeDesc>(d.entries[0]).name, "SC");
  EXPECT_EQ(std::get<TypeDesc>(d.entries[1]).name, "CS");
}

}  // namespace
}  // namespace quorin::schema
