/*
 * Checks the two directions between JSON text and runtime values, readJsonValue and
 * writeJsonValue. Arrays become tables with keys from 1, and object keys become numbers only when
 * the number is written back as the same text. On the way out a table is an array when its keys
 * are 1 to n without a gap, and an object otherwise. Things JSON can't hold, such as raw bytes,
 * enums, objects and cycles, go through objects with a "$" key or raise an Error, with
 * JsonValueOptions choosing some of these forms.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <quorin/error.hpp>
#include <quorin/zero/runtime.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value_json.hpp>

namespace quorin::zero {
namespace {

using ::testing::HasSubstr;

// Uses the default options. The result can differ from the input, as numbers and tables are
// written in one settled form.
std::string roundTrip(const char* json) { return writeJsonValue(readJsonValue(json)); }

TEST(ValueJson, ReadsArraysAsListsFromOne) {
  Value v = readJsonValue(R"(["a", 2, null, true])");
  Table& t = *v.asTable();
  EXPECT_EQ(t.get(1), Value("a"));
  EXPECT_EQ(t.get(2), Value(2));
  EXPECT_TRUE(t.get(3).isNil()) << "null leaves a hole";
  EXPECT_EQ(t.get(4), Value(true));
  // The keys present are 1, 2 and 4: the length stops at the hole, while the size counts all
  // three.
  EXPECT_EQ(t.length(), 2u);
  EXPECT_EQ(t.size(), 3u);
}

TEST(ValueJson, ReadsDecimalKeysAsNumbers) {
  Value v = readJsonValue(
      R"({"7": "n7", "-1": "m", "0": "z", "0.5": "h", "name": "t", "07": "a", "+1": "b",)"
      R"( "1.0": "c", "1e3": "d", "-0": "e", "": "f", "1.": "g", " 1": "i", "0.50": "j"})");
  Table& t = *v.asTable();
  EXPECT_EQ(t.get(7), Value("n7"));
  EXPECT_EQ(t.get(-1), Value("m"));
  EXPECT_EQ(t.get(0), Value("z"));
  EXPECT_EQ(t.get(0.5), Value("h"));
  // These are texts that a number would not be written back as: 7 gives "7", never "07", and 0.5
  // gives "0.5", never "0.50".
  for (const char* text : {"name", "07", "+1", "1.0", "1e3", "-0", "", "1.", " 1", "0.50"})
    EXPECT_FALSE(t.get(text).isNil()) << "\"" << text << "\" stays a text key";
  // None of "+1", "1.0", "1." and " 1" became the number 1, nor "1e3" the number 1000.
  EXPECT_TRUE(t.get(1).isNil());
  EXPECT_TRUE(t.get(1000).isNil());
  // Four number keys and ten text keys: nothing was merged or dropped.
  EXPECT_EQ(t.size(), 14u);
}

// A key stands for a number only when that number is written back as the
// key; two texts of one number stay two keys.
TEST(ValueJson, KeysThatSpellNumbersNeverMerge) {
  struct Case {
    const char* json;
    std::vector<std::pair<Value, Value>> entries;  // key, value, in order
  };
  // "0.1" and "0.10000000000000000001" read as the same double, but only the first is how that
  // double is written, so the second stays a text. For large whole numbers the key text has the
  // exact digits: 18446744073709551616 is a double, while 18446744073709551617 would round to it
  // and stays a text. NaN can't be a key, so "$number:nan" is an ordinary text.
  const Case cases[] = {
      {R"({"0.1":"a","0.10000000000000000001":"b","12345678901234567890123":"c",)"
       R"("12345678901234567890124":"d"})",
       {{0.1, "a"},
        {"0.10000000000000000001", "b"},
        {"12345678901234567890123", "c"},
        {"12345678901234567890124", "d"}}},
      {R"({"18446744073709551616":1,"18446744073709551617":2,"12345678901234567741440":3})",
       {{18446744073709551616.0, 1}, {"18446744073709551617", 2}, {1.2345678901234568e22, 3}}},
      {R"({"0.3":1,"0.30000000000000004":2,"0.299999999999999988898":3})",
       {{0.3, 1}, {0.1 + 0.2, 2}, {"0.299999999999999988898", 3}}},
      {R"({"$number:inf":1,"$number:-inf":2,"inf":3,"$number:nan":4})",
       {{std::numeric_limits<double>::infinity(), 1},
        {-std::numeric_limits<double>::infinity(), 2},
        {"inf", 3},
        {"$number:nan", 4}}},
  };
  for (const Case& c : cases) {
    const Value v = readJsonValue(c.json);
    const Table& t = *v.asTable();
    std::size_t i = 0;
    for (const auto& [key, value] : t) {
      // An extra entry stops the test here, before entries[i] is read out of range; a missing one
      // shows in the count after the loop.
      ASSERT_LT(i, c.entries.size()) << c.json;
      EXPECT_TRUE(Table::sameKey(key, c.entries[i].first) &&
                  key.form() == c.entries[i].first.form())
          << c.json << ": entry " << i;
      EXPECT_EQ(value, c.entries[i].second) << c.json << ": entry " << i;
      ++i;
    }
    EXPECT_EQ(i, c.entries.size()) << c.json;
    // Writing must give back the input exactly, which fails if two keys were merged or a key
    // changed its spelling.
    EXPECT_EQ(writeJsonValue(v), c.json);
  }
}

// Every number key is written as a text that reads back as that key.
TEST(ValueJson, NumberKeysReadBackAsThemselves) {
  // Covers the places where writing a number can lose it: infinities, whole numbers beyond 64
  // bits, the largest and smallest doubles, and a sum that needs 17 digits. NaN is absent because
  // a table refuses it as a key.
  const double keys[] = {std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         1e20,
                         -9223372036854775808.0 * 2,
                         18446744073709551616.0,
                         1e23,
                         std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::denorm_min(),
                         0.1 + 0.2,
                         -2.5};
  JsonValueOptions marked;
  marked.markNonFinite = true;
  for (const double d : keys) {
    TableRef t = Table::make();
    t->set(Value(d), Value(1));
    t->set(Value("x"), Value(2));
    // The keys must read back under both settings, whatever markNonFinite does to values.
    for (const JsonValueOptions& o : {JsonValueOptions{}, marked}) {
      const std::string json = writeJsonValue(Value(t), o);
      const Value back = readJsonValue(json);
      ASSERT_EQ(back.asTable()->size(), 2u) << json;
      // Iteration follows insertion order and the number key went in first, so the first entry
      // read back is the one to compare.
      const Value key = (*back.asTable()->begin()).key;
      EXPECT_TRUE(Table::sameKey(key, Value(d)) && key.asNumber()) << json;
      EXPECT_EQ(writeJsonValue(back, o), json);
    }
  }
  // Both infinities in one table need two different texts, or one would replace the other on
  // reading.
  TableRef t = Table::make();
  t->set(Value(std::numeric_limits<double>::infinity()), Value(1));
  t->set(Value(-std::numeric_limits<double>::infinity()), Value(2));
  EXPECT_EQ(writeJsonValue(Value(t)), R"({"$number:inf":1,"$number:-inf":2})");
}

TEST(ValueJson, ReadsNumbers) {
  Value v = readJsonValue(R"([1, 1.0, 2.5, -3, 1e3, 18446744073709551615, 1e300])");
  Table& t = *v.asTable();
  EXPECT_EQ(t.get(1).asInteger(), 1);
  EXPECT_EQ(t.get(2), t.get(1)) << "1 and 1.0 are both the number 1";
  EXPECT_EQ(t.get(2).asInteger(), 1);
  EXPECT_EQ(t.get(3).asNumber(), 2.5);
  EXPECT_EQ(t.get(4).asInteger(), -3);
  // A number written with an exponent is still an integer when it is whole: 1e3 answers asInteger
  // with 1000.
  EXPECT_EQ(t.get(5).asInteger(), 1000);
  // 2^64 - 1 is too large for a signed 64-bit integer, so it is read as a double and rounds to
  // 2^64. The literal rounds the same way, so the two are equal.
  EXPECT_EQ(t.get(6).asNumber(), 18446744073709551615.0);
  EXPECT_EQ(t.get(7).asNumber(), 1e300);
}

TEST(ValueJson, BytesObjectIsAText) {
  // The hex digits may be in either case. The length 3 is given because the middle byte is zero
  // and would otherwise end the text.
  EXPECT_EQ(readJsonValue(R"({"$bytes": "ff00C3"})"), Value(std::string("\xff\x00\xc3", 3)));
  EXPECT_EQ(readJsonValue(R"({"$bytes": ""})"), Value(""));
  // The object stands for bytes only when "$bytes" is its one key and holds a text. With a second
  // key, or with the number 5, it is read as a plain table.
  Value other = readJsonValue(R"({"$bytes": "ff", "x": 1})");
  ASSERT_NE(other.asTable(), nullptr) << "with other keys it is a table";
  EXPECT_EQ(other.asTable()->get("$bytes"), Value("ff"));
  EXPECT_NE(readJsonValue(R"({"$bytes": 5})").asTable(), nullptr);
}

TEST(ValueJson, ReadErrorsNameWhereAndWhat) {
  struct Case {
    std::string json;
    const char* message;
  };
  // The place is a JSON Pointer, so array positions count from 0, unlike table keys: /a/1 is the
  // second item of "a". Inside a name "/" is written "~1" and "~" is written "~0", which turns
  // "a/b~" into "a~1b~0". Where the text is not JSON at all, the parser's own message follows the
  // given name.
  const Case cases[] = {
      {R"({"a": [1, {"$bytes": "f"}]})", "call 3: at /a/1/$bytes: $bytes has an odd number"},
      {R"([{"$bytes": "zz"}])", "call 3: at /0/$bytes: $bytes is not hex: \"zz\""},
      {R"({"a/b~": {"$bytes": "0g"}})", "at /a~1b~0/$bytes"},
      {R"({"a": })", "call 3: [json.exception.parse_error.101]"},
      {"[\"\xff\"]", "call 3: [json.exception.parse_error"},
      {std::string(300, '[') + std::string(300, ']'), "at /0/0/0"},
  };
  for (const Case& c : cases) {
    try {
      readJsonValue(c.json, "call 3");
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  try {
    readJsonValue(std::string(300, '[') + std::string(300, ']'));
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("nested deeper than 256 levels"));
  }
}

TEST(ValueJson, WritesTablesByTheirKeys) {
  auto table = [](std::vector<std::pair<Value, Value>> entries) {
    TableRef t = Table::make();
    // Setting nil adds nothing, so an entry such as {"k", Value()} leaves the table empty and it
    // is written as [].
    for (auto& [k, v] : entries) t->set(k, v);
    return Value(t);
  };
  struct Case {
    Value value;
    std::string json;
  };
  // Only the set of keys decides between array and object: 2 then 1 still gives an array, while 1
  // and 3 have a gap and 0 lies outside the list. Large whole values are written with the shortest
  // digits that identify the double, filled up with zeros, so 2^64 ends in 552000; as a key it has
  // its exact digits. NaN and infinity become null by default, and text that is not UTF-8 becomes
  // hex under "$bytes".
  const Case cases[] = {
      {table({}), "[]"},
      {table({{1, "a"}, {2, "b"}}), R"(["a","b"])"},
      {table({{2, "b"}, {1, "a"}}), R"(["a","b"])"},
      {table({{1, "a"}, {3, "c"}}), R"({"1":"a","3":"c"})"},
      {table({{2, "b"}}), R"({"2":"b"})"},
      {table({{0, "z"}, {1, "a"}}), R"({"0":"z","1":"a"})"},
      {table({{"x", 1}, {1, "a"}, {-1, 2}, {0.5, 3}}), R"({"x":1,"1":"a","-1":2,"0.5":3})"},
      {table({{1, table({})}, {2, table({{"k", Value()}})}}), "[[],[]]"},
      {Value(2.0), "2"},
      {Value(-7.0), "-7"},
      {Value(1e19), "10000000000000000000"},
      // Whole numbers past the 64-bit range: plain digits, no exponent.
      {Value(1e20), "100000000000000000000"},
      {Value(-1e20), "-100000000000000000000"},
      {Value(-9223372036854775808.0), "-9223372036854776000"},
      {Value(18446744073709551616.0), "18446744073709552000"},
      {Value(1.5e300), "15" + std::string(299, '0')},
      {Value(-1.7976931348623157e308), "-17976931348623157" + std::string(292, '0')},
      {Value(0.1), "0.1"},
      {Value(std::numeric_limits<double>::quiet_NaN()), "null"},
      {Value(std::numeric_limits<double>::infinity()), "null"},
      {Value(std::string("a\xff")), R"({"$bytes":"61ff"})"},
      {Value(std::string("\xc0\x80")), R"({"$bytes":"c080"})"},
      {Value("称号"), R"("称号")"},
  };
  for (const Case& c : cases) EXPECT_EQ(writeJsonValue(c.value), c.json);
}

TEST(ValueJson, WritesRecordsArraysAndEnums) {
  Runtime rt;
  RecordType type("Item", {"id", "count"});
  RecordRef r = Record::make(type);
  rt.makeDataTable(*r);
  rt.initSet(*r, "id", 3);
  rt.initSet(*r, "count", 1);
  // An extra is not a declared field; it is written after the fields, in the same object.
  r->setExtra("skinVO", "x");
  Enum e("quorin.SomState", {"tName", "baby"});
  ArrayRef a = Array::make(Value(0), std::nullopt);
  a->push(4);
  a->push(5);
  TableRef t = Table::make();
  t->set("r", Value(r));
  t->set("a", Value(a));
  // Enum positions count from 1, so at(2) is "baby", and the written index is 2 as well.
  t->set("e", e.at(2));
  RecordType none("None", {});
  // A record with neither fields nor extras is written like an empty table, as [].
  RecordRef empty = Record::make(none);
  rt.makeDataTable(*empty);
  t->set("null", Value(empty));
  EXPECT_EQ(writeJsonValue(Value(t)),
            R"({"r":{"id":3,"count":1,"skinVO":"x"},"a":[4,5],)"
            R"("e":{"$enum":"quorin.SomState","index":2,"value":"baby"},"null":[]})");
}

struct Node : Object {
  std::string_view typeName() const override { return "sprite"; }
};

TEST(ValueJson, ObjectsAndFunctionsGoThroughHooks) {
  TableRef t = Table::make();
  auto node = std::make_shared<Node>();
  t->append(Value(node));
  // Without hooks, an object is written by its typeName() and a function as a bare mark, so
  // neither can be told from another of its sort.
  t->append(Value(Function::make([](std::span<const Value>) { return std::vector<Value>{}; })));
  EXPECT_EQ(writeJsonValue(Value(t)), R"([{"$object":"sprite"},{"$function":true}])");
  JsonValueOptions o;
  // The hook gets the shared pointer itself, so it can recognise an object by identity, as the
  // comparison with node does. What it writes takes the place of the default form.
  o.object = [&](JsonWriter& w, const std::shared_ptr<Object>& p) {
    w.value(Json{{"$node", p == node ? "mine" : "other"}});
  };
  o.function = [](JsonWriter& w, const Function&) { w.value("$cb"); };
  EXPECT_EQ(writeJsonValue(Value(t), o), R"([{"$node":"mine"},"$cb"])");
}

TEST(ValueJson, WriteErrorsInsteadOfLosingData) {
  struct Case {
    std::function<Value()> make;
    const char* message;
  };
  const Case cases[] = {
      {[] {
         TableRef t = Table::make();
         t->set(7, "n");
         // The number 7 and the text "7" are two keys in a table but one name in JSON, so writing
         // both would lose an entry on reading.
         t->set("7", "t");
         return Value(t);
       },
       "cannot write a table as JSON: two of its keys are both \"7\""},
      {[] {
         TableRef t = Table::make();
         t->set(std::numeric_limits<double>::infinity(), "n");
         t->set("$number:inf", "t");
         return Value(t);
       },
       "cannot write a table as JSON: two of its keys are both \"$number:inf\""},
      {[] {
         // The record refers to its type and is returned from the lambda, so the type has to
         // outlive the call; static sees to that.
         static const RecordType type("T", {});
         RecordRef r = Record::make(type);
         // A value with such bytes can be written under "$bytes", but a name in a JSON object has
         // no such form, so this is an error.
         r->setExtra(std::string("\xff"), 1);
         return Value(r);
       },
       "not valid UTF-8 (bytes ff)"},
  };
  for (const Case& c : cases) {
    try {
      writeJsonValue(c.make());
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  TableRef self = Table::make();
  self->set("me", Value(self));
  // By default a cycle is an error. With markCycles the inner reference to a table already being
  // written becomes {"$cycle":true}.
  EXPECT_THROW(writeJsonValue(Value(self)), Error);
  JsonValueOptions marked;
  marked.markCycles = true;
  EXPECT_EQ(writeJsonValue(Value(self), marked), R"({"me":{"$cycle":true}})");
  // Removes the table's reference to itself, which would otherwise keep it alive for good.
  self->set("me", Value());
}

TEST(ValueJson, RoundTripsKeepKeysOrderAndBytes) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The changes are the expected ones: {} becomes [], as an empty table does not tell the two
  // apart; {"x":null} loses its null entry and ends up the same; {"2":1,"1":2} has exactly the
  // keys 1 and 2 and comes back as the array [2,1]. Numbers lose needless zeros and exponents.
  const Case cases[] = {
      {R"([])", R"([])"},
      {R"({})", R"([])"},
      {R"([1,"a",[true,false],{"x":null}])", R"([1,"a",[true,false],[]])"},
      {R"({"z":1,"7":2,"-1":[3],"a":{"$bytes":"ff"},"0.5":0.25})",
       R"({"z":1,"7":2,"-1":[3],"a":{"$bytes":"ff"},"0.5":0.25})"},
      {R"({"1":"a","3":"c"})", R"({"1":"a","3":"c"})"},
      {R"({"2":1,"1":2})", R"([2,1])"},
      {R"({"1.0":1,"01":2})", R"({"1.0":1,"01":2})"},
      {R"([1.0,2.50,1e2])", R"([1,2.5,100])"},
  };
  for (const Case& c : cases) EXPECT_EQ(roundTrip(c.in), c.out) << c.in;
}

TEST(ValueJson, Utf8Validation) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The valid texts take one to four bytes per character. f4 8f bf bf is U+10FFFF, the last code
  // point, and f4 90 80 80 would be the one after it, so the pair pins the upper limit. A lone 80
  // is a continuation byte with nothing before it, and ff never occurs in UTF-8.
  const Case cases[] = {
      {"", true},
      {"ascii", true},
      {"\xc3\xa9", true},
      {"\xe4\xb8\xad", true},
      {"\xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},
      {"\xc0\x80", false},          // overlong
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xe4\xb8", false},          // cut short
      {"\x80", false},
      {"a\xffz", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace quorin::zero
