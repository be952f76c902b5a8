// The table layer on small in-memory tables: value forms, lookups and load errors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <quorin/error.hpp>
#include <quorin/tables/table.hpp>
#include <string>
#include <vector>

namespace quorin::tables {
namespace {

using namespace std::string_view_literals;

using ::testing::HasSubstr;

// Checks how JSON text becomes a table and what a caller can then read from it. Documents go
// through this helper, whose loader is gone once it returns, so the values read afterwards rest on
// the returned table alone; only the loader reuse test keeps a loader of its own. From the table
// the tests reach rows by id, by sheet handle, by position or by another field, and a miss is an
// empty optional rather than an error. Documents that break a rule must fail while loading, with
// an error that starts from the name "fixture.json" given here.
std::shared_ptr<const Table> parse(std::string_view json) {
  TableLoader loader;
  return loader.parse(json, "fixture.json");
}

// One row holds a field of each form, so every reader can be tried on its own form and on others.
// A reader that doesn't fit the stored form gives nothing instead of converting: text read as a
// whole number is empty, and so is a whole number read as text.
TEST(TableValues, KeepTheirForms) {
  auto t = parse(R"({"s":[{"_id":0,"id":1,
    "whole":-42, "exp":1.80943752E11, "ep1":1.9541925216E10, "real":0.1, "realWhole":2.0,
    "huge":18446744073709551615,
    "text":"line one\nline two %d \u300c\u540d\u300d", "numbers":[3,1.0E2], "texts":["a","b"],
    "records":[{"itemid":2,"type":"$e2*0.12497+1000"},{"itemid":5,"count":5}],
    "record":{"type":"view","val":"game.huaan.HuaanView"}, "emptyBraces":{}, "emptyBrackets":[]}]})");
  Row row = *t->rowById("s", 1);

  EXPECT_EQ(row.whole("whole"), -42);
  // The value decides the kind, not the spelling: 1.80943752E11 has no fraction and fits in a
  // signed 64-bit integer, so it is held as the whole number 180943752000.
  EXPECT_EQ(row.field("exp")->kind(), Kind::Whole);
  EXPECT_EQ(row.whole("exp"), 180943752000);
  EXPECT_EQ(row.whole("ep1"), 19541925216);
  EXPECT_EQ(row.field("real")->kind(), Kind::Real);
  EXPECT_EQ(row.whole("real"), std::nullopt);
  EXPECT_DOUBLE_EQ(*row.real("real"), 0.1);
  // Whole and real readers overlap where nothing is lost: 2.0 reads as the whole 2 and -42 reads
  // as the real -42.0, but 0.1 above has no whole reading.
  EXPECT_EQ(row.whole("realWhole"), 2);
  EXPECT_EQ(row.real("whole"), -42.0);
  EXPECT_EQ(row.field("huge")->kind(), Kind::Real);  // beyond 64-bit signed
  // 18446744073709551615 is 2^64-1, which a signed 64-bit integer can't hold. It still loads, as a
  // real, and the whole reader gives nothing instead of a wrapped -1.
  EXPECT_EQ(row.whole("huge"), std::nullopt);

  EXPECT_EQ(row.text("text"), "line one\nline two %d \xE3\x80\x8C\xE5\x90\x8D\xE3\x80\x8D");
  EXPECT_EQ(row.text("whole"), std::nullopt);
  EXPECT_EQ(row.whole("text"), std::nullopt);

  Value numbers = *row.field("numbers");
  ASSERT_EQ(numbers.kind(), Kind::List);
  // Stops the test on a wrong size, since the lines below dereference elements 0 and 1. Index 2 is
  // the first one past the end and gives nothing.
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers.at(0)->whole(), 3);
  EXPECT_EQ(numbers.at(1)->whole(), 100);
  EXPECT_EQ(numbers.at(2), std::nullopt);
  std::vector<std::string_view> texts;
  for (Value v : row.field("texts")->elements()) texts.push_back(*v.text());
  EXPECT_THAT(texts, ::testing::ElementsAre("a", "b"));

  Value records = *row.field("records");
  // Records in one list need not share fields: "count" is absent from the first and 5 in the
  // second.
  EXPECT_EQ(records.at(0)->field("count"), std::nullopt);
  EXPECT_EQ(records.at(0)->field("type")->text(), "$e2*0.12497+1000");
  EXPECT_EQ(records.at(1)->field("count")->whole(), 5);

  Value record = *row.field("record");
  ASSERT_EQ(record.kind(), Kind::Record);
  EXPECT_EQ(record.size(), 2u);
  std::vector<std::string_view> names;
  for (Member m : record.members()) names.push_back(m.name);
  EXPECT_THAT(names, ::testing::ElementsAre("type", "val"));
  EXPECT_EQ(record.at(0), std::nullopt);           // not a list
  EXPECT_EQ(numbers.field("type"), std::nullopt);  // not a record

  // {} and [] both load as the kind Empty, neither Record nor List, so code that branches on the
  // kind needs a case for it. Every accessor still works on such a value and finds nothing. The
  // same treatment lets a sheet written as {} load below as a row sheet without rows.
  for (const char* name : {"emptyBraces", "emptyBrackets"}) {
    SCOPED_TRACE(name);
    Value empty = *row.field(name);
    EXPECT_EQ(empty.kind(), Kind::Empty);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.at(0), std::nullopt);
    EXPECT_EQ(empty.field("x"), std::nullopt);
    EXPECT_EQ(empty.elements().begin(), empty.elements().end());
    EXPECT_EQ(empty.members().begin(), empty.members().end());
  }

  // An absent field is nothing, not 0, "" or empty.
  EXPECT_EQ(row.field("title2"), std::nullopt);
  // Callers can tell a missing field from a stored zero or empty text, because the typed readers
  // give an empty optional for it too.
  EXPECT_EQ(row.whole("title2"), std::nullopt);
  EXPECT_EQ(row.text("title2"), std::nullopt);
}

// Shared by the lookup tests. "s" has an index, and its id 7 stands in rows 1 and 2, with the
// index naming row 2, the last. "plain" has no index and holds a duplicate id, a row without id
// and a text id. "orphan_index" has no row sheet "orphan", and "noRows" is an empty sheet. Each
// "_id" equals the row's place in its list, as loading requires.
constexpr std::string_view kIndexed = R"({
  "s":[{"_id":0,"id":5},{"_id":1,"id":7,"tier":1},{"_id":2,"id":7,"tier":2},{"_id":3,"id":101099}],
  "s_index":{"id_5":0,"id_7":2,"id_101099":3},
  "plain":[{"_id":0,"id":3,"v":"a"},{"_id":1},{"_id":2,"id":3,"v":"b"},{"_id":3,"id":"4"}],
  "orphan_index":{"id_1":0},
  "noRows":{}
})";

// An id is resolved through the sheet named with "_index" added: id 7 in "s" is key "id_7" in
// "s_index", which gives position 2, the row with tier 2.
TEST(TableLookup, RowByIdGoesThroughTheIndex) {
  auto t = parse(kIndexed);
  // Duplicate ids: the index gives the last row.
  ASSERT_TRUE(t->rowById("s", 7));
  EXPECT_EQ(t->rowById("s", 7)->position(), 2u);
  EXPECT_EQ(t->rowById("s", 7)->whole("tier"), 2);
  EXPECT_EQ(t->rowById("s", 5)->position(), 0u);
  EXPECT_EQ(t->rowById("s", 101099)->position(), 3u);  // six-digit key
  EXPECT_EQ(t->rowById("s", 101099u)->position(), 3u);
  // Ids may come in as integers of other widths and signedness, and each must find the same row as
  // the 64-bit form.
  EXPECT_EQ(t->rowById("s", std::int16_t{5})->position(), 0u);

  // Ids held as reals: only a real without fraction is an id.
  EXPECT_EQ(t->rowById("s", 7.0)->position(), 2u);
  EXPECT_EQ(t->rowById("s", 1.01099e5)->position(), 3u);
  // Each value has no counterpart among the ids: a fraction, a negative, not a number, infinity,
  // and one far beyond 64 bits. Converting the last three to an integer is undefined in C++, so a
  // range check has to come before any cast.
  for (double bad : {7.5, -7.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_EQ(t->rowById("s", bad), std::nullopt) << bad;
  }

  // 0 is a valid position but no row's id, so it catches a lookup that mixes up the two. 6 falls
  // between the stored ids 5 and 7.
  for (std::int64_t absent : {std::int64_t{0}, std::int64_t{6}, std::int64_t{-5}, INT64_MAX}) {
    EXPECT_EQ(t->rowById("s", absent), std::nullopt) << absent;
  }
  // Cast to a signed type this would become -1, so unsigned ids need their own range check.
  EXPECT_EQ(t->rowById("s", UINT64_MAX), std::nullopt);
  EXPECT_EQ(t->rowById("missing", 5), std::nullopt);
  // An index sheet can't be searched for rows under its own name, even though it has the key
  // "id_5".
  EXPECT_EQ(t->rowById("s_index", 5), std::nullopt);
  // An index sheet without its row sheet leads nowhere.
  EXPECT_TRUE(t->sheet("orphan_index"));
  // The orphan index still loads and answers for its own keys: "id_1" gives position 0, though no
  // row stands behind it.
  EXPECT_EQ(t->sheet("orphan_index")->position(1), 0);
  EXPECT_EQ(t->rowById("orphan", 1), std::nullopt);
}

// Without an index the ids in the rows decide, under the same rule as an index: the last row with
// the id wins, so id 3 gives row 2 and not row 0.
TEST(TableLookup, RowSheetWithoutIndexSearchesItsIds) {
  auto t = parse(kIndexed);
  EXPECT_EQ(t->rowById("plain", 3)->position(), 2u);  // last of the duplicates
  EXPECT_EQ(t->rowById("plain", 3)->text("v"), "b");
  EXPECT_EQ(t->rowById("plain", 4), std::nullopt);  // a text id is no id
  EXPECT_EQ(t->rowById("plain", 1), std::nullopt);  // the row without id
  EXPECT_EQ(t->rowById("noRows", 1), std::nullopt);
}

// A sheet handle finds what the lookup by name finds, and lookups that switch
// between sheets (past the sheet found last) each find their own sheet's row.
TEST(TableLookup, SheetHandleAgreesWithLookupByName) {
  // The name list never has the same sheet twice in a row, also when it starts over for the next
  // id, so every pass moves to another sheet. The ids mix hits, misses and the signed maximum.
  auto t = parse(kIndexed);
  const std::vector<std::string_view> names = {"s", "plain", "noRows", "s", "s_index", "plain"};
  const std::vector<std::int64_t> ids = {-5, 0, 1, 2, 3, 4, 5, 6, 7, 101099, INT64_MAX};
  for (std::int64_t id : ids) {
    for (std::string_view name : names) {
      const std::optional<Sheet> sheet = t->sheet(name);
      ASSERT_TRUE(sheet) << name;
      const std::optional<Row> byName = t->rowById(name, id);
      const std::optional<Row> byHandle = sheet->rowById(id);
      // Presence is compared first and ends the test on a mismatch, because the block below
      // dereferences both results.
      ASSERT_EQ(byName.has_value(), byHandle.has_value()) << name << " " << id;
      if (byName) {
        EXPECT_EQ(byName->position(), byHandle->position()) << name << " " << id;
        EXPECT_EQ(byName->value(), byHandle->value()) << name << " " << id;
        EXPECT_EQ(byHandle->whole("id"), id) << name;
      }
      // The real form must agree as well. INT64_MAX becomes 2^63 as a double, one past the signed
      // range, and has to miss just as the integer does.
      EXPECT_EQ(sheet->rowById(static_cast<double>(id)).has_value(), byName.has_value());
    }
  }
  const Sheet s = *t->sheet("s");
  EXPECT_EQ(s.rowById(7)->position(), 2u);
  EXPECT_EQ(s.rowById(7.0)->position(), 2u);
  EXPECT_EQ(s.rowById(7.5), std::nullopt);
  EXPECT_EQ(s.rowById(101099u)->position(), 3u);
  EXPECT_EQ(s.rowById(UINT64_MAX), std::nullopt);
  EXPECT_EQ(t->sheet("plain")->rowById(3)->text("v"), "b");
  EXPECT_EQ(t->sheet("s_index")->rowById(5), std::nullopt);
}

TEST(TableLookup, SheetsRowsAndPositions) {
  auto t = parse(kIndexed);
  std::vector<std::string_view> names;
  for (const Sheet& s : t->sheets()) names.push_back(s.name());
  // Sheets come out sorted by name, not in document order, where "s" stands first.
  EXPECT_THAT(names, ::testing::ElementsAre("noRows", "orphan_index", "plain", "s", "s_index"));
  EXPECT_EQ(t->sheet("nope"), std::nullopt);

  Sheet s = *t->sheet("s");
  EXPECT_FALSE(s.isIndex());
  EXPECT_EQ(s.size(), 4u);
  EXPECT_EQ(s.at(3)->whole("id"), 101099);
  // Valid positions run from 0 to 3. The negative ones must not wrap into large unsigned indexes,
  // and 4 is the first past the end.
  for (std::int64_t p : {std::int64_t{-1}, std::int64_t{4}, INT64_MIN}) {
    EXPECT_EQ(s.at(p), std::nullopt) << p;
  }
  std::vector<std::size_t> positions;
  std::vector<std::int64_t> ids;
  for (Row row : s.rows()) {
    positions.push_back(row.position());
    ids.push_back(*row.whole("id"));
    // The stored "_id" and the computed position agree for every row; the load error cases show
    // that a document breaking this is refused.
    EXPECT_EQ(row.whole("_id"), static_cast<std::int64_t>(row.position()));
  }
  EXPECT_THAT(positions, ::testing::ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(ids, ::testing::ElementsAre(5, 7, 7, 101099));

  // An index sheet has ids and positions but no rows: its size counts keys, while row access by
  // position and iteration both come up empty.
  Sheet index = *t->sheet("s_index");
  EXPECT_TRUE(index.isIndex());
  EXPECT_EQ(index.size(), 3u);
  EXPECT_THAT(index.ids(), ::testing::ElementsAre(5, 7, 101099));
  EXPECT_EQ(index.position(7), 2);
  EXPECT_EQ(index.position(6), std::nullopt);
  EXPECT_EQ(index.at(0), std::nullopt);
  EXPECT_EQ(index.rows().begin(), index.rows().end());
  EXPECT_EQ(s.position(5), std::nullopt);  // a row sheet has no keys

  EXPECT_EQ(t->sheet("noRows")->size(), 0u);
  EXPECT_FALSE(t->sheet("noRows")->isIndex());
}

// The search compares form as well as value and stops at the first match, unlike the lookup by id.
// For id 3 in "plain" it gives row 0 where rowById gives row 2, and the text "4" finds row 3,
// which rowById(4) doesn't.
TEST(TableLookup, FindRowByAnotherField) {
  auto t = parse(kIndexed);
  EXPECT_EQ(t->findRow("plain", "v", "b")->position(), 2u);
  EXPECT_EQ(t->findRow("plain", "id", 3)->position(), 0u);  // the first match
  EXPECT_EQ(t->findRow("s", "tier", 2)->position(), 2u);
  EXPECT_EQ(t->findRow("plain", "id", "4")->position(), 3u);
  EXPECT_EQ(t->findRow("plain", "v", "c"), std::nullopt);
  EXPECT_EQ(t->findRow("plain", "nope", 3), std::nullopt);
  EXPECT_EQ(t->findRow("missing", "id", 3), std::nullopt);
  EXPECT_EQ(t->findRow("s_index", "id", 5), std::nullopt);
}

// An object without sheets is a valid table, while empty input is malformed JSON. The origin is
// the name that was passed to the loader.
TEST(TableLoad, EmptyTableHasNoSheets) {
  auto t = parse("{}");
  EXPECT_TRUE(t->sheets().empty());
  EXPECT_EQ(t->rowById("s", 1), std::nullopt);
  EXPECT_EQ(t->origin(), "fixture.json");
}

// Neither the document nor the expected message is owned here, so both must point to literals or
// to strings that outlive the tests. The document is a view with a length because some cases
// contain NUL bytes, which would end a C string early.
struct BadCase {
  const char* name;
  std::string_view json;
  const char* message;
};

// GoogleTest picks this up by overload lookup and shows the JSON of a failing case instead of the
// raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.json; }

class TableLoadErrors : public ::testing::TestWithParam<BadCase> {};

// An index key of 100 bytes, quoted by its first 64.
const std::string kLongKeyIndex = R"({"s_index":{")" + std::string(100, 'k') + R"(":0}})";
// Kept at namespace scope because a case stores the pointer from c_str(), which is valid only
// while this string lives unchanged.
const std::string kLongKeyQuoted = "key '" + std::string(64, 'k') + "...' (100 bytes) is not";

// The file name and the case's message are looked for separately and as substrings, so a case can
// quote just the part of the error it is about. A document that loads without an error fails the
// test.
TEST_P(TableLoadErrors, NameTheFileAndThePlace) {
  const BadCase& c = GetParam();
  try {
    parse(c.json);
    FAIL() << "loaded: " << c.json;
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("fixture.json: "));
    EXPECT_THAT(e.what(), HasSubstr(c.message));
  }
}

// Byte offsets count from 0: in "Truncated" the text is 16 bytes long, so byte 16 is its end, and
// in "BadToken" byte 23 is the brace found where "true" needed its e. An oversized integer is
// reported at its first digit or sign. The index cases keep one rule: a key is "id_" plus a plain
// number, and it gives the last row with that id. Two cases use the sv suffix to keep their NUL
// byte. The case names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableLoadErrors,
    ::testing::Values(
        BadCase{"Empty", "", "malformed JSON"},
        BadCase{"Truncated", R"({"s":[{"_id":0},)", "malformed JSON at byte 16"},
        BadCase{"BadToken", R"({"s":[{"_id":0,"id":tru}]})", "malformed JSON at byte 23"},
        BadCase{"TrailingComma", R"({"s":[{"_id":0},]})", "malformed JSON at byte 16"},
        BadCase{"BadUtf8", "{\"s\":[{\"_id\":0,\"t\":\"\xC3\"}]}", "malformed JSON"},
        BadCase{"RootNotObject", "[1]", "a table is a JSON object of sheets"},
        BadCase{"RootScalar", "12", "a table is a JSON object of sheets"},
        BadCase{"RowSheetIsObject", R"({"s":{"a":1}})", "sheet 's': a row sheet is a list of rows"},
        BadCase{"RowSheetIsText", R"({"s":"x"})", "sheet 's': a row sheet is a list of rows"},
        BadCase{"RowNotRecord", R"({"s":[{"_id":0},[1]]})", "sheet 's': row 1 is not a record"},
        BadCase{"RowWithoutId", R"({"s":[{"id":1}]})", "sheet 's': row 0 has no _id"},
        BadCase{"FractionalId", R"({"s":[{"_id":0.5}]})", "sheet 's': row 0: _id is not a whole"},
        BadCase{"TextId", R"({"s":[{"_id":"0"}]})", "sheet 's': row 0: _id is not a whole"},
        BadCase{"IdNotPosition", R"({"s":[{"_id":0},{"_id":2}]})",
                "sheet 's': row 1: _id is 2, not the row's position"},
        BadCase{"NegativeId", R"({"s":[{"_id":-1}]})", "row 0: _id is -1"},
        BadCase{"IndexOutside", R"({"s":[{"_id":0,"id":1}],"s_index":{"id_1":0,"id_2":1}})",
                "sheet 's_index': key 'id_2' gives position 1, outside sheet 's' of 1 rows"},
        BadCase{"IndexWrongRow",
                R"({"s":[{"_id":0,"id":1},{"_id":1,"id":2}],"s_index":{"id_1":1}})",
                "key 'id_1' gives row 1, whose id is 2"},
        BadCase{"IndexTextIdRow", R"({"s":[{"_id":0,"id":"1"}],"s_index":{"id_1":0}})",
                "key 'id_1' gives row 0, whose id is not a whole number"},
        BadCase{
            "IndexGivesAnEarlierRowOfTheId",
            R"({"s":[{"_id":0,"id":5},{"_id":1,"id":6},{"_id":2,"id":5}],"s_index":{"id_5":0}})",
            "sheet 's_index': key 'id_5' gives row 0, but row 2 has that id too"},
        BadCase{
            "IndexGivesTheMiddleRowOfTheId",
            R"({"s":[{"_id":0,"id":5},{"_id":1,"id":5},{"_id":2,"id":5}],"s_index":{"id_5":1}})",
            "key 'id_5' gives row 1, but row 2 has that id too"},
        BadCase{"IndexSharedPosition", R"({"s":[{"_id":0}],"s_index":{"id_1":0,"id_2":0}})",
                "gives row 0, as another key does"},
        BadCase{"IndexLeadingZero", R"({"s_index":{"id_01":0}})", "key 'id_01' is not \"id_\""},
        BadCase{"IndexSign", R"({"s_index":{"id_-1":0}})", "key 'id_-1' is not"},
        BadCase{"IndexFraction", R"({"s_index":{"id_1.0":0}})", "key 'id_1.0' is not"},
        BadCase{"IndexOtherKey", R"({"s_index":{"key1":0}})", "key 'key1' is not"},
        // Keys quoted cut, with control bytes, bytes not UTF-8 and backslashes escaped.
        BadCase{"IndexLongKey", kLongKeyIndex, kLongKeyQuoted.c_str()},
        BadCase{"IndexControlKey", R"({"s_index":{"\u0001\n\\\u00e9":0}})",
                "key '\\x01\\x0a\\\\\xC3\xA9' is not"},
        BadCase{"SheetNotUtf8", "{\"s\xFF\":[1,]}", "malformed JSON at byte 3 (sheet 's\\xff')"},
        BadCase{"SheetNotUtf8Late", "{\"s\xC3\":[1,]}", "(sheet 's\\xc3')"},
        BadCase{"IndexNoDigits", R"({"s_index":{"id_":0}})", "key 'id_' is not"},
        BadCase{"IndexHugeId", R"({"s_index":{"id_99999999999999999999":0}})", "is not"},
        BadCase{"IndexRealPosition", R"({"s_index":{"id_1":0.5}})",
                "key 'id_1': the position is not a whole number"},
        BadCase{"IndexNegativePosition", R"({"s_index":{"id_1":-1}})", "the position is not"},
        BadCase{
            "IndexPositionPastEveryRow",
            R"({"s":[{"_id":0,"id":1}],"s_index":{"id_1":0,"id_2":4294967295}})",
            "sheet 's_index': key 'id_2' gives position 4294967295, outside sheet 's' of 1 rows"},
        BadCase{"IndexPositionPast64Bits",
                R"({"s":[{"_id":0}],"s_index":{"id_1":18446744073709551615}})",
                "key 'id_1' gives position 18446744073709551615, outside sheet 's' of 1 rows"},
        BadCase{"IndexPositionWholeReal", R"({"s":[],"s_index":{"id_1":1e20}})",
                "key 'id_1' gives position 100000000000000000000, outside sheet 's' of 0 rows"},
        BadCase{"OrphanIndexPositionPastEveryRow", R"({"s_index":{"id_1":4294967296}})",
                "sheet 's_index': key 'id_1' gives position 4294967296, past the 4294967295 rows "
                "a sheet holds at most"},
        BadCase{"IndexTextPosition", R"({"s_index":{"id_1":"0"}})", "the position is not"},
        BadCase{"IndexIsList", R"({"s_index":[0]})",
                "sheet 's_index': an index sheet is an object"},
        BadCase{"IndexKeyTwice", R"({"s_index":{"id_1":0,"id_1":0}})", "key 'id_1' is given twice"},
        BadCase{"SheetTwice", R"({"s":[],"s":[]})", "sheet 's' is given twice"},
        BadCase{"Null", R"({"a":[],"s":[{"_id":0},{"_id":1,"x":[null]}]})",
                "sheet 's': row 1: true, false and null are no value"},
        BadCase{"TrueSheet", R"({"s":true})", "sheet 's': true, false and null"},
        BadCase{"KeyTwiceInRow", R"({"s":[{"_id":0,"id":1,"id":2}]})",
                "sheet 's': row 0: key 'id' is given twice"},
        BadCase{"PositionTwice", R"({"s":[{"_id":0,"_id":1}]})",
                "sheet 's': row 0: key '_id' is given twice"},
        BadCase{"KeyTwiceDeep",
                R"({"s":[{"_id":0},{"_id":1,"rwd":[{"a":1},{"b":2,"a":1,"b":3}]}]})",
                "sheet 's': row 1: key 'rwd[1].b' is given twice"},
        BadCase{"KeyTwiceInIndexValue", R"({"s":[],"t_index":{"id_1":{"x":0,"x":1}}})",
                "sheet 't_index': key 'id_1.x' is given twice"},
        BadCase{"SyntaxErrorPlace", R"({"a":[],"s":[{"_id":0},{"_id":1,"x":[1,]}]})",
                "malformed JSON at byte 39 (sheet 's': row 1)"},
        BadCase{"HugeInteger", R"({"s":[{"_id":0},{"_id":1,"a":[18446744073709551616]}]})",
                "malformed JSON at byte 30 (sheet 's': row 1): the integer "
                "18446744073709551616 does not fit in 64 bits"},
        BadCase{"HugeNegativeInteger", R"({"s":[{"_id":0,"a":-9223372036854775809}]})",
                "at byte 19 (sheet 's': row 0): the integer -9223372036854775809 does not fit"},
        BadCase{"ByteOrderMark", "\xEF\xBB\xBF{\"s\":[]}",
                "malformed JSON at byte 0: a UTF-8 byte-order mark"},
        BadCase{"TrailingNul", "{\"s\":[]}\0"sv, "malformed JSON at byte 8: a NUL byte"},
        BadCase{"NulInText", "{\"s\":[{\"_id\":0,\"t\":\"a\0\"}]}"sv,
                "malformed JSON at byte 21 (sheet 's': row 0): a NUL byte"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Builds balanced empty lists: nested(3) is [[[]]]. The innermost bracket opens at offset depth -
// 1.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// These documents are too long to write out as literals, so they are built here and checked in the
// same way as the table of cases.
TEST(TableLoad, GeneratedFaultsNameTheirPlace) {
  std::string manyKeys = R"({"s":[{"_id":0,"r":{)";
  // Forty distinct keys, k0 to k39, come before the repeated k7, so the duplicate must be noticed
  // in a large record and far from its first use. Each piece ends in a comma, which the closing
  // piece with k7 relies on.
  for (int k = 0; k < 40; ++k) manyKeys += "\"k" + std::to_string(k) + "\":0,";
  manyKeys += R"("k7":1}}]})";
  // Rows and the sheet add three levels to the nesting of a field.
  const std::string head = R"({"s":[{"_id":0},{"_id":1,"a":)";
  // With three levels already open, the 1022nd bracket is level 1025, the first too deep. The
  // first bracket stands at offset head.size(), so that one is at head.size() + 1021. The
  // 100000-level document must give the same orderly error.
  for (const auto& [json, message] : std::vector<std::pair<std::string, std::string>>{
           {manyKeys, "sheet 's': row 0: key 'r.k7' is given twice"},
           {head + nested(1022) + "}]}",
            "malformed JSON at byte " + std::to_string(head.size() + 1021) +
                " (sheet 's': row 1): nesting deeper than 1024 levels"},
           {head + nested(100000) + "}]}",
            "(sheet 's': row 1): nesting deeper than 1024 levels"}}) {
    try {
      parse(json);
      // The text is cut because the deepest document runs to about 200000 characters.
      ADD_FAILURE() << "loaded: " << json.substr(0, 80);
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("fixture.json: "));
      EXPECT_THAT(e.what(), HasSubstr(message));
    }
  }
  // The limit is inclusive: 1021 lists plus the three outer levels make exactly 1024, and that
  // loads.
  auto deepest = parse(head + nested(1021) + "}]}");
  // Neither row has an "id", so nothing matches 0, even though a row with "_id" 0 exists. The
  // second row is therefore reached by position.
  EXPECT_EQ(deepest->rowById("s", 0), std::nullopt);
  EXPECT_EQ(deepest->sheet("s")->at(1)->field("a")->kind(), Kind::List);
}

// One loader serves several documents in turn, so nothing left from a failed or earlier load may
// show up in the next table.
TEST(TableLoad, LoaderRecoversAfterAFailure) {
  TableLoader loader;
  // The input breaks off after a complete row, so the failure comes when the loader has already
  // taken in a sheet name, a row and a long text.
  EXPECT_THROW(loader.parse(R"({"s":[{"_id":0,"t":"a very long text that fills the buffers"}],)",
                            "bad.json"),
               Error);
  auto t = loader.parse(R"({"s":[{"_id":0,"id":2,"t":"ok"}]})", "good.json");
  EXPECT_EQ(t->rowById("s", 2)->text("t"), "ok");
  // Tables own their data: a later load does not disturb an earlier table.
  auto other = loader.parse(R"({"s":[{"_id":0,"id":2,"t":"other"}]})", "other.json");
  // Both tables use the same sheet, id and field, so a shared or reused buffer would show up here
  // as "other" in the first table.
  EXPECT_EQ(t->rowById("s", 2)->text("t"), "ok");
  EXPECT_EQ(other->rowById("s", 2)->text("t"), "other");
}

}  // namespace
}  // namespace quorin::tables
