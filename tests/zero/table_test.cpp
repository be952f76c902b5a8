/*
 * Pins down how Table stores, finds, orders and counts its entries, and how shallowCopy, clone,
 * split and dump treat the values built from it. One table serves as both list and map: keys 1, 2,
 * 3 and so on up to the first absent key form the list part, which length() measures, while size()
 * counts entries under other keys too. Iteration follows insertion order, and setting nil removes
 * a key. Tables are shared by reference, so a test that puts a table into itself has to clear that
 * entry before it ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <quorin/error.hpp>
#include <quorin/zero/runtime.hpp>
#include <quorin/zero/table.hpp>

namespace quorin::zero {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The keys of a table in iteration order, written as texts ("1", "\"a\"").
std::vector<std::string> keys(const Table& t) {
  std::vector<std::string> out;
  for (auto [k, v] : t) {
    // dump writes a text bare, so the quotes are added here; without them the text key "2" and the
    // number key 2 would look the same.
    if (auto s = k.asText())
      out.push_back("\"" + std::string(*s) + "\"");
    else
      out.push_back(dump(k));
  }
  return out;
}

TableRef list(std::initializer_list<Value> items) { return Table::makeList(items); }

TEST(Table, ListPartCountsFromOne) {
  TableRef t = list({"a", "b", "c"});
  EXPECT_EQ(t->length(), 3u);
  EXPECT_EQ(t->size(), 3u);
  EXPECT_EQ(t->get(1), Value("a"));
  EXPECT_EQ(t->get(3), Value("c"));
  // Reading outside 1 to length is not an error: position 0 and the one past the end both give
  // nil.
  EXPECT_TRUE(t->get(0).isNil());
  EXPECT_TRUE(t->get(4).isNil());
  t->append("d");
  EXPECT_EQ(t->get(4), Value("d"));
  EXPECT_EQ(t->length(), 4u);
  t->append(Value());
  EXPECT_EQ(t->length(), 4u) << "appending nil changes nothing";
}

TEST(Table, LengthIsTheFirstBorder) {
  struct Case {
    const char* name;
    std::vector<std::pair<Value, Value>> sets;
    std::size_t length;
  };
  // Keys count from 1 up to the first one missing. In "hole", removing 2 from 1, 2, 3 leaves 1 and
  // 3, so the length is 1. In "hole filled", setting 2 again joins 3 back on and the length is 3.
  // The real key 1.0 is key 1 and counts; 1.5 does not.
  const Case cases[] = {
      {"empty", {}, 0},
      {"no key 1", {{2, "b"}, {3, "c"}}, 0},
      {"set out of order", {{3, "c"}, {2, "b"}, {1, "a"}}, 3},
      {"hole", {{1, "a"}, {2, "b"}, {3, "c"}, {2, Value()}}, 1},
      {"hole filled", {{1, "a"}, {3, "c"}, {2, "b"}, {2, Value()}, {2, "B"}}, 3},
      {"last removed", {{1, "a"}, {2, "b"}, {2, Value()}}, 1},
      {"keys 0 and -1 are not in the list", {{0, "z"}, {-1, "m"}, {1, "a"}}, 1},
      {"text and real keys", {{"n", 1}, {1.5, 2}, {1.0, "a"}}, 1},
  };
  for (const Case& c : cases) {
    TableRef t = Table::make();
    for (auto& [k, v] : c.sets) t->set(k, v);
    EXPECT_EQ(t->length(), c.length) << c.name;
  }
}

TEST(Table, IntegralRealsAreWholeNumberKeys) {
  TableRef t = Table::make();
  t->set(2.0, "two");
  t->set(-1, "minus one");  // disPy[-1]
  t->set(0.5, "half");
  // Negative zero becomes key 0 and loses its sign, so it is found under 0 and listed as "0".
  t->set(-0.0, "zero");
  // Whole, but far beyond the 64-bit integers; it must still be found, and it is listed in plain
  // digits with no exponent.
  t->set(1e300, "huge");
  EXPECT_EQ(t->get(2), Value("two"));
  EXPECT_EQ(t->get(-1.0), Value("minus one"));
  EXPECT_EQ(t->get(0.5), Value("half"));
  EXPECT_EQ(t->get(0), Value("zero"));
  EXPECT_EQ(t->get(1e300), Value("huge"));
  EXPECT_TRUE(t->get(0.25).isNil());
  EXPECT_TRUE(t->get("2").isNil()) << "the text \"2\" is not the number 2";
  t->set("2", "text");
  EXPECT_EQ(t->get(2), Value("two"));
  EXPECT_EQ(t->size(), 6u);
  EXPECT_EQ(Table::normalKey(3.0).asInteger(), 3);
  EXPECT_THAT(keys(*t), ElementsAre("2", "-1", "0.5", "0", "1" + std::string(300, '0'), "\"2\""));
}

// Reads and writes differ on purpose: get answers nil for a key that can't exist, while set
// throws, since the value would otherwise be lost without notice.
TEST(Table, BadKeysThrowOnWriteAndReadAsNil) {
  TableRef t = list({1});
  const RecordType type("T", {});
  RecordRef r = Record::make(type);
  struct Case {
    Value key;
    const char* message;
  };
  const Case cases[] = {
      {Value(), "table key is nil"},
      {std::numeric_limits<double>::quiet_NaN(), "table key is NaN"},
      {true, "table key must be a text or a number, not a boolean"},
      {Value(r), "not a record"},
      {Value(t), "not a table"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(t->get(c.key).isNil());
    try {
      t->set(c.key, 1);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  EXPECT_EQ(t->size(), 1u) << "a failed write adds nothing";
}

TEST(Table, IterationKeepsInsertionOrder) {
  TableRef t = Table::make();
  t->set("b", 1);
  t->set(2, "x");
  t->set("a", 2);
  // Key 1 goes in as the fourth entry, so a lookup that took a whole-number key for a position
  // would return the wrong value.
  t->set(1, "y");
  t->set("b", 3);  // a new value keeps the key's place
  EXPECT_THAT(keys(*t), ElementsAre("\"b\"", "2", "\"a\"", "1"));
  EXPECT_EQ(t->get("b"), Value(3));
  EXPECT_EQ(t->get(1), Value("y")) << "key 1 is not in slot 1";
  EXPECT_EQ(t->get(2), Value("x"));
  t->set(2, Value());
  t->set(2, "z");  // removed and set again: to the end
  EXPECT_THAT(keys(*t), ElementsAre("\"b\"", "\"a\"", "1", "2"));
  // Length goes by which keys are present, not by their order: 1 and 2 are both set, though they
  // come last.
  EXPECT_EQ(t->length(), 2u);
}

TEST(Table, ManyRemovalsKeepOrderAndLookups) {
  TableRef t = Table::make();
  // Two removals out of three leave many gaps among the entries. Order and lookups must both
  // survive that, also when a new key is added afterwards.
  for (int i = 1; i <= 100; ++i) t->set(i, i * 10);
  for (int i = 1; i <= 100; ++i)
    if (i % 3) t->set(i, Value());
  t->set("after", 1);  // a new key after many removals
  std::vector<std::string> want;
  for (int i = 3; i <= 99; i += 3) want.push_back(std::to_string(i));
  want.push_back("\"after\"");
  EXPECT_EQ(keys(*t), want);
  for (int i = 1; i <= 100; ++i) EXPECT_EQ(t->get(i), i % 3 ? Value() : Value(i * 10)) << i;
  // The multiples of 3 from 3 to 99 are 33 keys, and "after" makes 34. The length is still 0,
  // because key 1 was removed.
  EXPECT_EQ(t->size(), 34u);
  EXPECT_EQ(t->length(), 0u);
}

TEST(Table, ValuesChangeInPlaceAndDuringIteration) {
  TableRef t = list({1, 2, 3, 4});
  *t->find(2) = Value(20);
  // find gives a pointer to the stored value, so the write through it above changed the table; an
  // absent key gives nullptr.
  EXPECT_EQ(t->find(9), nullptr);
  // The current key may be removed inside the loop. The values are 1, 20, 3 and 4, so keys 1 and 3
  // go, and the walk has to carry on past a removed entry.
  for (auto [k, v] : *t)
    if (*v.asInteger() % 2) t->set(k, Value());
  EXPECT_THAT(keys(*t), ElementsAre("2", "4"));
  EXPECT_EQ(t->get(2), Value(20));
}

TEST(Table, InsertAndRemoveShiftTheList) {
  TableRef t = list({"a", "c"});
  t->insert(2, "b");
  t->insert(1, "_");
  // The list holds four items here, and position 5, one past the end, is still allowed: it
  // appends.
  t->insert(5, "d");
  EXPECT_EQ(dump(Value(t)), R"(["_","a","b","c","d"])");
  EXPECT_EQ(t->remove(1), Value("_"));
  EXPECT_EQ(t->pop(), Value("d"));
  EXPECT_EQ(dump(Value(t)), R"(["a","b","c"])");
  // With three items, insert takes positions 1 to 4, so 0 and 5 throw. remove(4) throws too, as
  // there is no item to take.
  EXPECT_THROW(t->insert(0, "x"), Error);
  EXPECT_THROW(t->insert(5, "x"), Error);
  EXPECT_THROW(t->insert(1, Value()), Error);
  EXPECT_THROW(t->remove(4), Error);
  EXPECT_EQ(dump(Value(t)), R"(["a","b","c"])") << "a failed call changes nothing";
  TableRef empty = Table::make();
  EXPECT_TRUE(empty->pop().isNil());
  // An empty table is lenient at position 1 only: remove(1) gives nil there, while remove(2) is an
  // error.
  EXPECT_TRUE(empty->remove(1).isNil());
  EXPECT_THROW(empty->remove(2), Error);
}

TEST(Table, SharedByReferenceCopiedOnRequest) {
  TableRef inner = list({1});
  TableRef t = Table::make();
  t->set("inner", Value(inner));
  t->set("n", 1);
  Value a(t);
  Value b = a;
  b.asTable()->set("n", 2);
  EXPECT_EQ(t->get("n"), Value(2)) << "a copied Value shares its table";
  EXPECT_EQ(a, b);

  // A shallow copy has its own set of keys, but a table held as a value is still the same table in
  // both.
  Value shallow = shallowCopy(a);
  shallow.asTable()->set("n", 3);
  EXPECT_EQ(t->get("n"), Value(2)) << "top-level keys of a shallow copy are its own";
  EXPECT_EQ(shallow.asTable()->get("inner").asTable(), inner.get()) << "nested values shared";
  EXPECT_NE(shallow, a);

  // clone goes down into nested tables, so the copy's inner table is a new one with equal
  // contents.
  Value deep = a.clone();
  EXPECT_NE(deep.asTable()->get("inner").asTable(), inner.get());
  EXPECT_EQ(deep.asTable()->get("inner").asTable()->get(1), Value(1));
}

// The copy must have the same shape as the source. "x" and "y" held one table, so they hold one
// new table, not two; "self" leads to the copy, not back to t. A copy that did not remember the
// tables it had already met would never end on "self".
TEST(Table, DeepCopyKeepsSharingAndCycles) {
  TableRef shared = list({1});
  TableRef t = Table::make();
  t->set("x", Value(shared));
  t->set("y", Value(shared));
  t->set("self", Value(t));
  Value copy = Value(t).clone();
  Table& c = *copy.asTable();
  EXPECT_EQ(c.get("x").asTable(), c.get("y").asTable());
  EXPECT_NE(c.get("x").asTable(), shared.get());
  EXPECT_EQ(c.get("self").asTable(), &c);
  // Reference counting does not free cycles: break them.
  t->set("self", Value());
  // The copy has a cycle of its own, so clearing the one in t does not release it.
  c.set("self", Value());
}

struct Node : Object {
  std::string_view typeName() const override { return "node"; }
};

TEST(Table, HoldsNodesAndFunctions) {
  auto node = std::make_shared<Node>();
  TableRef pool = Table::make();
  pool->append(Value(node));
  pool->append(Value(Function::make([](std::span<const Value> args) {
    return std::vector<Value>{Value(static_cast<std::int64_t>(args.size()))};
  })));
  EXPECT_EQ(pool->get(1).asObject(), node);
  // The function returns the number of its arguments, so a call with none gives 0 as its first
  // result.
  EXPECT_EQ(pool->get(2).asFunction()->call({}).at(0), Value(0));
  EXPECT_EQ(pool->pop().form(), Form::Function);
  EXPECT_EQ(pool->pop().asObjectOf<Node>(), node);
}

// An entry whose object is gone reads as nil and is left out of iteration, but it is not erased:
// length() and size() go on counting it, as the weak entry cases further down show.
TEST(Table, GoneWeakEntriesAreSkipped) {
  auto node = std::make_shared<Node>();
  TableRef t = Table::make();
  t->set("a", 1);
  t->set("w", Value::weak(node));
  EXPECT_THAT(keys(*t), ElementsAre("\"a\"", "\"w\""));
  // node holds the only owning reference, as Value::weak does not keep the object alive, so this
  // destroys it.
  node.reset();
  EXPECT_TRUE(t->get("w").isNil());
  EXPECT_THAT(keys(*t), ElementsAre("\"a\""));
}

// The list part as letters, "w" for a weak entry whose object is gone.
std::string listOf(const Table& t) {
  std::string out;
  // length() stops at a real hole, so a nil met inside this loop can only be a weak entry whose
  // object is gone.
  for (std::size_t i = 1; i <= t.length(); ++i) {
    const Value& v = t.get(Value(static_cast<std::int64_t>(i)));
    out += v.isNil() ? std::string("w") : std::string(*v.asText());
  }
  return out;
}

TEST(Table, GoneWeakEntriesMoveAsCountedEntries) {
  struct Case {
    const char* name;
    std::function<Value(Table&)> op;  // returns what the call returned, if anything
    const char* list;                 // the list part after it
    const char* returned;             // "w" for a gone weak entry, "" for none
  };
  // All cases start from a, w, c, d. insert(2, "x") pushes the weak entry to position 3 and gives
  // "axwcd"; three pops take d, then c, then the weak entry, and leave "a". The comma expressions
  // run the call and then give nil for operations that return nothing.
  const Case cases[] = {
      {"insert before", [](Table& t) { return t.insert(1, "x"), Value(); }, "xawcd", ""},
      {"insert at the weak entry", [](Table& t) { return t.insert(2, "x"), Value(); }, "axwcd", ""},
      {"insert after", [](Table& t) { return t.insert(3, "x"), Value(); }, "awxcd", ""},
      {"remove before", [](Table& t) { return t.remove(1); }, "wcd", "a"},
      {"remove the weak entry", [](Table& t) { return t.remove(2); }, "acd", "w"},
      {"remove after", [](Table& t) { return t.remove(3); }, "awd", "c"},
      {"pop", [](Table& t) { return t.pop(); }, "awc", "d"},
      {"append", [](Table& t) { return t.append("e"), Value(); }, "awcde", ""},
      {"pop to the weak entry", [](Table& t) { return t.pop(), t.pop(), t.pop(); }, "a", "w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto node = std::make_shared<Node>();
    TableRef t = list({"a", Value::weak(node), "c", "d"});
    node.reset();
    const Value got = c.op(*t);
    EXPECT_EQ(listOf(*t), c.list);
    EXPECT_EQ(t->size(), std::string_view(c.list).size()) << "every entry is in the list part";
    if (std::string_view(c.returned) == "w") {
      // isNil() alone would also accept a plain nil; isWeak() shows that the removed entry itself
      // came back.
      EXPECT_TRUE(got.isWeak() && got.isNil());
    } else if (*c.returned) {
      EXPECT_EQ(got, Value(c.returned));
    }
  }
}

// Holes made and filled at random in a list, against the first border
// counted key by key; append lands there.
TEST(Table, LengthFollowsHolesMadeAndFilled) {
  constexpr std::int64_t kKeys = 150;
  std::uint32_t seed = 12345;
  // A fixed seed makes each run take the same steps, and unsigned overflow is well defined. The
  // shift drops the lowest bits, which repeat after a short period in this kind of generator.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int round = 0; round < 20; ++round) {
    TableRef t = Table::make();
    // Index 0 is unused and 1 to 150 mirror the keys. Index 151 stays false, so the count below
    // stops there even when all keys are set.
    std::vector<bool> set(kKeys + 2, false);
    auto firstBorder = [&set] {
      std::size_t b = 0;
      while (b + 1 < set.size() && set[b + 1]) ++b;
      return b;
    };
    const int bias = 2 + round % 5;  // from mostly holes to mostly set
    for (int step = 0; step < 3000; ++step) {
      const auto k = static_cast<std::int64_t>(next() % kKeys + 1);
      // next() % bias is 0 about once in bias tries: a bias of 2 clears the key in about half of
      // these steps, a bias of 6 in one of six.
      const bool fill = static_cast<int>(next() % bias) != 0;
      // With all 150 keys set, append would go to key 151, which the mirror doesn't track, so it
      // is allowed only below that.
      if (next() % 16 == 0 && firstBorder() < kKeys) {
        t->append(step);
        // Appending can close a hole in front of keys that are already set: with 1, 2 and 4
        // present it fills 3, and the length jumps from 2 to 4.
        set[firstBorder() + 1] = true;
      } else {
        t->set(k, fill ? Value(step) : Value());
        set[static_cast<std::size_t>(k)] = fill;
      }
      // Checked after each step, so a failure names the very step at which the length went wrong.
      ASSERT_EQ(t->length(), firstBorder()) << "round " << round << ", step " << step;
    }
  }
}

TEST(ShallowCopy, RecordFieldsAndExtrasAreOwnValuesShared) {
  Runtime rt;
  RecordType type("Servant", {"id", "dress"});
  RecordType dressType("Dress", {"id"});
  RecordRef dress = Record::make(dressType);
  // The mark has to come before initSet, and the fields then follow in declared order; below, that
  // means "id" before "dress".
  rt.makeDataTable(*dress);
  rt.initSet(*dress, "id", 5);
  RecordRef r = Record::make(type);
  rt.makeDataTable(*r);
  rt.initSet(*r, "id", 1);
  rt.initSet(*r, "dress", Value(dress));
  r->setExtra("skinVO", 7);
  // The copy keeps the type and the build and gets its own fields and extras, so the writes to c
  // leave r alone. The nested dress record stays shared.
  Value copy = shallowCopy(Value(r));
  Record& c = *copy.asRecord();
  EXPECT_EQ(c.type(), &type);
  EXPECT_EQ(c.build(), Build::Data);
  c.set("id", 2);
  c.setExtra("skinVO", 8);
  EXPECT_EQ(r->get("id"), Value(1));
  EXPECT_EQ(*r->extra("skinVO"), Value(7));
  EXPECT_EQ(c.get("dress").asRecord(), dress.get());

  ArrayRef a = Array::make(Value(0), "id");
  a->push(4);
  // An array copy has its own items and the same key, so the push of 5 does not reach a.
  Value ac = shallowCopy(Value(a));
  ac.asArray()->push(5);
  EXPECT_EQ(a->size(), 1u);
  EXPECT_EQ(ac.asArray()->key(), a->key());
  // A text has nothing inside to share, so its copy is simply an equal value.
  EXPECT_EQ(shallowCopy(Value("text")), Value("text"));
}

TEST(Split, CutsAtEachSeparator) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> parts;
  };
  // The number of parts is the number of separators plus one, and empty parts are kept: ",a," has
  // two separators and gives "", "a" and "". Empty text therefore gives one empty part, not none.
  // The separator is matched whole, so "::" does not cut at a single colon.
  const Case cases[] = {
      {"4,5,6", ",", {"4", "5", "6"}},
      {"a,,b", ",", {"a", "", "b"}},
      {",a,", ",", {"", "a", ""}},
      {"abc", ",", {"abc"}},
      {"", ",", {""}},
      {"a::b:c", "::", {"a", "b:c"}},
      {"a", "abc", {"a"}},
      {"称号,头像", ",", {"称号", "头像"}},
  };
  for (const Case& c : cases) {
    TableRef t = split(c.text, c.separator);
    std::vector<std::string> got;
    for (std::size_t i = 1; i <= t->length(); ++i)
      got.emplace_back(*t->get(static_cast<std::int64_t>(i)).asText());
    EXPECT_EQ(got, c.parts) << c.text;
    EXPECT_EQ(t->size(), t->length()) << c.text;
  }
  // An empty separator marks no place to cut, so it is refused.
  EXPECT_THROW(split("a,b", ""), Error);
}

TEST(Dump, TextsAsTheyAreOtherValuesAsJson) {
  TableRef t = Table::make();
  t->set("name", "x");
  t->set(-1, 0.5);
  struct Case {
    Value v;
    const char* line;
  };
  // A text is written bare only at the top level; inside a table it is quoted as in JSON. A table
  // with no entries is written as an empty list.
  const Case cases[] = {
      {"check1.2.homeView", "check1.2.homeView"},
      {"", ""},
      {Value(), "null"},
      {true, "true"},
      {3.0, "3"},
      {-0.25, "-0.25"},
      {Value(t), R"({"name":"x","-1":0.5})"},
      {Value(Table::make()), "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(c.v), c.line);
  // cases holds t itself, not a copy, so the cycle may be added only after the loop, or the
  // expected line for t would no longer match.
  t->set("self", Value(t));
  EXPECT_EQ(dump(Value(t)), R"({"name":"x","-1":0.5,"self":{"$cycle":true}})");
  t->set("self", Value());
}

}  // namespace
}  // namespace quorin::zero
