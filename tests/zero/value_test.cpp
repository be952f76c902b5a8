/*
 * Exercises the value model from outside: records with declared and extra fields, keyed arrays,
 * enumerations, tables, equality and lifetimes. The fixture holds the record types, the
 * enumeration and a Runtime, and its two builders make fresh records from them. A record is made,
 * turned into a data table, then filled through initSet, in that order; later writes go through
 * set, which holds a field to the form its first value gave it. Refusals arrive as Error, and
 * several tests then check that the old value still stands. The last test leaves the fixture and
 * passes records from one thread to another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

#include <quorin/error.hpp>
#include <quorin/zero/json.hpp>
#include <quorin/zero/runtime.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value.hpp>
#include <quorin/zero/value_json.hpp>

namespace quorin::zero {
namespace {

using ::testing::HasSubstr;

// An EnumValue points at its Enum instead of copying it, so the fixture must outlive the values
// made from states. Records held in a test's locals are gone before these members are destroyed.
class ValueTest : public ::testing::Test {
 protected:
  RecordType item{"ItemInfo", {"kind", "count", "id"}};
  // The type lists names only. The forms (text, array, record, enumeration) come from the first
  // values makeBag gives.
  RecordType bag{"Bag", {"name", "items", "best", "state"}};
  Enum states{"quorin.SomState", {"tName", "baby", "Child"}};
  Runtime rt;

  // Tests rely on these numbers: kind 1 shows that a nested record was reached, and id 0 is what
  // an untouched copy of the template must show.
  RecordRef makeItem() {
    RecordRef r = Record::make(item);
    // Until this call a record reports Build::Unmarked; afterwards it reports Build::Data.
    rt.makeDataTable(*r);
    rt.initSet(*r, "kind", 1);
    rt.initSet(*r, "count", 1);
    rt.initSet(*r, "id", 0);
    return r;
  }
  // The key names the element field that findByKey compares. With std::nullopt the array has no
  // key and findByKey throws.
  RecordRef makeBag(const std::optional<std::string>& key = "id") {
    RecordRef r = Record::make(bag);
    rt.makeDataTable(*r);
    rt.initSet(*r, "name", "");
    // This item is the array's template, not an element: the array starts empty, and append copies
    // the template.
    rt.initSet(*r, "items", rt.makeDataArray(Value(makeItem()), key));
    // A second makeItem call keeps best apart from the template, so a write to one never shows in
    // the other.
    rt.initSet(*r, "best", Value(makeItem()));
    rt.initSet(*r, "state", states.at(1));
    return r;
  }
};

TEST_F(ValueTest, RecordKnowsTypeBuildAndFieldsInOrder) {
  RecordRef b = makeBag();
  EXPECT_EQ(b->typeName(), "Bag");
  EXPECT_EQ(b->build(), Build::Data);
  ASSERT_EQ(b->size(), 4u);
  EXPECT_EQ(b->nameAt(0), "name");
  EXPECT_EQ(b->nameAt(3), "state");
  EXPECT_EQ(b->get("best").asRecord()->get("kind"), Value(1));
  // An undeclared name gives null from find, while set throws for it.
  EXPECT_EQ(b->find("missing"), nullptr);
}

TEST_F(ValueTest, WritesKeepTheFieldsForm) {
  RecordRef b = makeBag();
  b->set("name", "Zhang");
  EXPECT_EQ(*b->get("name").asText(), "Zhang");
}

TEST_F(ValueTest, BadWritesNameTypeAndField) {
  RecordRef b = makeBag();
  struct Case {
    const char* field;
    Value value;
    const char* message;
  };
  // With no fields of its own, this type can be refused only for being a different type.
  RecordType other("Other", {});
  RecordRef otherRec = Record::make(other);
  rt.makeDataTable(*otherRec);
  const Case cases[] = {
      {"name", Value(3), "`Bag`, field `name`: cannot write a number to a text field"},
      {"best", Value("x"), "`Bag`, field `best`: cannot write a text to a record field"},
      {"best", Value(otherRec), "cannot write a `Other` record to a field of type `ItemInfo`"},
      {"nmae", Value("x"), "record `Bag` declares no field `nmae`"},
      {"state", Value(EnumValue{}), "value of another enumeration"},
  };
  // One record serves all the cases, so a refused write that left a trace would stay visible to
  // the check after the loop.
  for (const Case& c : cases) {
    try {
      b->set(c.field, c.value);
      ADD_FAILURE() << "no error for " << c.field;
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  EXPECT_EQ(*b->get("name").asText(), "") << "a failed write changes nothing";
}

TEST_F(ValueTest, ExtraFieldsAreSeparateFromDeclaredOnes) {
  RecordRef b = makeBag();
  b->setExtra("skinVO", 7);
  EXPECT_EQ(*b->extra("skinVO"), Value(7));
  EXPECT_EQ(b->find("skinVO"), nullptr);
  // set does not fall back to an extra, even when one of that name exists; setField does.
  EXPECT_THROW(b->set("skinVO", 8), Error);
  EXPECT_EQ(b->size(), 4u);
}

// Past the first few, extras are found through an index: each name, old or
// new, still finds its own value, in the order first set, also in copies.
TEST_F(ValueTest, ManyExtraFieldsKeepTheirNamesAndOrder) {
  RecordRef b = makeBag();
  constexpr int kNames = 100;
  for (int i = 0; i < kNames; ++i) {
    b->setExtra("x" + std::to_string(i), i);
    // Runs at 0, 7, ... 98, so x0 ends as -98. A rewrite must keep its place and add no entry,
    // hence the count of 100 and x0 still at position 0.
    if (i % 7 == 0) b->setExtra("x0", -i);  // a rewrite between additions
    ASSERT_NE(b->extra("x" + std::to_string(i)), nullptr);
  }
  EXPECT_EQ(b->extraCount(), std::size_t{kNames});
  // Near misses: a bare prefix of the names, and the name just past the last one.
  EXPECT_EQ(b->extra("x"), nullptr);
  EXPECT_EQ(b->extra("x100"), nullptr);
  RecordRef shallow = b->shallowCopy();
  RecordRef deep = b->clone();
  for (const Record* r : {b.get(), shallow.get(), deep.get()}) {
    // Starts at 1 because x0 no longer holds its own number; it is checked after the loop.
    for (int i = 1; i < kNames; ++i) {
      const std::string name = "x" + std::to_string(i);
      ASSERT_EQ(r->extraAt(static_cast<std::size_t>(i)).first, name);
      ASSERT_NE(r->extra(name), nullptr) << name;
      EXPECT_EQ(*r->extra(name), Value(i)) << name;
    }
    EXPECT_EQ(*r->extra("x0"), Value(-98));
  }
  // An extra may change from number to text, which a declared field would refuse.
  shallow->setExtra("x5", "five");
  EXPECT_EQ(*shallow->extra("x5"), Value("five"));
  EXPECT_EQ(*b->extra("x5"), Value(5)) << "a copy's index is its own";
}

// Equality of numbers is exact: a whole number equals a real only when the
// real is that very number, so equality stays transitive.
TEST_F(ValueTest, NumbersCompareExactly) {
  // Above 2^53 a double cannot hold every whole number. 2^63 is one more than kMax, yet kMax
  // converted to double rounds up to it, so comparing both sides as doubles would wrongly call
  // them equal. kMin is exactly -2^63.
  const double two53 = 9007199254740992.0, two63 = 9223372036854775808.0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Value a, b;
    bool equal;
  };
  const Case cases[] = {
      {1, 1.0, true},
      {0, -0.0, true},
      {std::int64_t{9007199254740992}, two53, true},
      {std::int64_t{9007199254740993}, two53, false},  // 2^53 + 1 rounds to 2^53
      {kMax, two63, false},
      {kMin, -two63, true},
      {kMin, two63, false},
      {1, 1.5, false},
      {0, nan, false},
      {nan, nan, false},
      {kMax, inf, false},
      {0.1, 0.1, true},
      {1, "1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << dump(c.a) << " == " << dump(c.b);
    // Both orders are tried, since a whole number against a real must answer the same as the real
    // against the whole number.
    EXPECT_EQ(c.b == c.a, c.equal) << dump(c.b) << " == " << dump(c.a);
  }
  RecordRef b = makeBag();
  Array& items = *b->get("items").asArray();
  // Key lookup follows the same exact equality: id 2^53 + 1 must not be found by the real 2^53,
  // though it would round to it.
  items.append().asRecord()->set("id", std::int64_t{9007199254740993});
  EXPECT_EQ(items.findByKey(two53), nullptr);
  EXPECT_NE(items.findByKey(std::int64_t{9007199254740993}), nullptr);
}

// An array field takes only an array of its elements' kind, as a record
// field takes only a record of its type.
TEST_F(ValueTest, ArrayFieldsTakeOnlyArraysOfTheirElements) {
  RecordType sameName("ItemInfo", {"kind"});  // another schema's type of that name
  RecordRef alien = Record::make(sameName);
  rt.makeDataTable(*alien);
  rt.initSet(*alien, "kind", 1);
  RecordType other("Other", {});
  RecordRef otherRec = Record::make(other);
  rt.makeDataTable(*otherRec);
  struct Case {
    Value array;
    const char* message;  // nullptr: taken
  };
  // These arrays hold no elements, so the answer rests on their templates alone.
  const Case cases[] = {
      {rt.makeDataArray(Value(makeItem()), "id"), nullptr},
      {rt.makeDataArray(Value(alien)),
       "cannot write an array of `ItemInfo` records of another schema (another type of that "
       "name) to an array field of `ItemInfo` records"},
      {rt.makeDataArray(Value(otherRec)),
       "cannot write an array of `Other` records to an array field of `ItemInfo` records"},
      {rt.makeDataArray(Value(3)),
       "cannot write an array of number elements to an array field of `ItemInfo` records"},
  };
  for (const Case& c : cases) {
    // A new bag for each case, since the first case replaces its items. The local name hides the
    // fixture's type, but makeBag still uses that type.
    RecordRef bag = makeBag();
    EXPECT_EQ(bag->takes("items", c.array), c.message == nullptr);
    if (!c.message) {
      bag->set("items", c.array);
      EXPECT_EQ(bag->get("items"), c.array);
      continue;
    }
    const Value before = bag->get("items");
    try {
      bag->set("items", c.array);
      ADD_FAILURE() << "taken: " << c.message;
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
    EXPECT_EQ(bag->get("items"), before);
    // setField succeeds where set threw: the value goes to an extra named items, beside the
    // declared field, which keeps its old array.
    EXPECT_TRUE(setField(Value(bag), "items", c.array));
    EXPECT_EQ(bag->get("items"), before) << "kept as an extra field";
    EXPECT_EQ(*bag->extra("items"), c.array);
  }
  // Arrays of arrays (made through Array::make) compare their templates all
  // the way down.
  RecordType grid("Grid", {"rows"});
  // Builds a Grid whose rows field is an array of arrays of cell, so a difference shows only two
  // templates down.
  auto rows = [&](Value cell) {
    RecordRef g = Record::make(grid);
    rt.makeDataTable(*g);
    rt.initSet(*g, "rows",
               Value(Array::make(Value(Array::make(std::move(cell), std::nullopt)), std::nullopt)));
    return g;
  };
  // The accepted case uses two separate items, so it is their type that is compared, not the
  // record itself.
  RecordRef g = rows(Value(makeItem()));
  EXPECT_TRUE(g->takes("rows", rows(Value(makeItem()))->get("rows")));
  EXPECT_FALSE(g->takes("rows", rows(Value(alien))->get("rows")));
  EXPECT_FALSE(g->takes("rows", rows(Value("t"))->get("rows")));
}

TEST_F(ValueTest, NamedValuesWithoutATypeAreATable) {
  TableRef t = Table::make();
  t->set("ok", true);
  t->set("n", Value(nullptr));
  t->set("ok", false);
  ASSERT_EQ(t->size(), 1u);  // a nil value makes no entry
  EXPECT_EQ((*t->begin()).key, Value("ok"));
  EXPECT_EQ(t->get("ok").asBool(), false);
  // Reading a key that has no entry gives nil, not an error.
  EXPECT_TRUE(t->get("n").isNil());
}

TEST_F(ValueTest, AppendCopiesTheTemplateAfresh) {
  RecordRef b = makeBag();
  Array& items = *b->get("items").asArray();
  Record* first = items.append().asRecord();
  first->set("id", 7);
  Record* second = items.append().asRecord();
  EXPECT_NE(first, second);
  EXPECT_NE(first, items.elementTemplate().asRecord());
  // first is read after a second append: growing the array must not move or replace a record it
  // already holds.
  EXPECT_EQ(first->get("id"), Value(7));
  EXPECT_EQ(second->get("id"), Value(0));
  EXPECT_EQ(items.elementTemplate().asRecord()->get("id"), Value(0));
}

TEST_F(ValueTest, FindByKey) {
  RecordRef b = makeBag();
  Array& items = *b->get("items").asArray();
  // Each append starts at id 0 and is then given its own, so key 5 sits at index 1.
  for (int id : {3, 5, 9}) items.append().asRecord()->set("id", id);
  ASSERT_NE(items.findByKey(5), nullptr);
  EXPECT_EQ(items.findByKey(5)->asRecord(), items.at(1).asRecord());
  EXPECT_EQ(items.findByKey(5.0)->asRecord(), items.at(1).asRecord()) << "numbers compare by value";
  EXPECT_EQ(items.findByKey(4), nullptr);
  EXPECT_EQ(items.findByKey("5"), nullptr) << "a text key is not a number";

  RecordRef unkeyed = makeBag(std::nullopt);
  EXPECT_THROW(unkeyed->get("items").asArray()->findByKey(5), Error);
}

TEST_F(ValueTest, PushChecksTheTemplatesForm) {
  RecordRef b = makeBag();
  Array& items = *b->get("items").asArray();
  EXPECT_THROW(items.push(Value(3)), Error);
  items.push(Value(makeItem()));
  // One, not two: the refused number was not added.
  EXPECT_EQ(items.size(), 1u);
}

TEST_F(ValueTest, CloneIsDeepAndSharesOnlyEnumerations) {
  RecordRef b = makeBag();
  // Gives the array an element, so the clone's elements can be compared as well as the array
  // itself.
  b->get("items").asArray()->append();
  RecordRef c = b->clone();
  EXPECT_NE(c->get("best").asRecord(), b->get("best").asRecord());
  EXPECT_NE(c->get("items").asArray(), b->get("items").asArray());
  EXPECT_NE(c->get("items").asArray()->at(0).asRecord(),
            b->get("items").asArray()->at(0).asRecord());
  EXPECT_EQ(c->get("state").asEnum()->enumeration, &states);
  c->get("best").asRecord()->set("id", 4);
  EXPECT_EQ(b->get("best").asRecord()->get("id"), Value(0));
}

TEST_F(ValueTest, EnumPositionsCountFromOne) {
  EXPECT_EQ(states.at(1).name(), "tName");
  EXPECT_EQ(states.at(3).name(), "Child");
  EXPECT_THROW(states.at(0), Error);
  EXPECT_THROW(states.at(4), Error);
}

// Reading past an array or an enumeration is the library's error, naming
// the array or enumeration and the place asked for.
TEST_F(ValueTest, ReadsPastTheEndNameTheArrayOrEnumeration) {
  RecordRef b = makeBag();
  Array& items = *b->get("items").asArray();
  items.append();
  ArrayRef codes = Array::make(Value(""), std::nullopt);
  // Built directly, so the range check in at() never runs; the bad position must be caught when
  // the name is needed.
  const EnumValue stray{&states, 4};
  const std::string noFourth =
      "enumeration \"quorin.SomState\" has no position 4 (positions count from 1 to 3)";
  struct Case {
    const char* what;
    std::function<void()> read;
    std::string message;
  };
  const Case cases[] = {
      {"an element past the end", [&] { (void)items.at(1); },
       "array of `ItemInfo` keyed by `id`: no element at index 1 (it holds 1, indexed from 0)"},
      {"an element of an empty array", [&] { (void)codes->at(0); },
       "array of text: no element at index 0 (it holds 0, indexed from 0)"},
      {"a value name before the first", [&] { (void)states.valueName(0); },
       "enumeration \"quorin.SomState\" has no position 0 (positions count from 1 to 3)"},
      {"a value name past the last", [&] { (void)states.valueName(4); }, noFourth},
      {"the name of a value out of its enumeration", [&] { (void)stray.name(); }, noFourth},
      {"the dump of that value", [&] { (void)toJson(Value(stray)); }, noFourth},
      {"its JSON form", [&] { (void)writeJsonValue(Value(stray)); }, noFourth},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), c.message) << c.what;
    } catch (const std::exception& e) {
      // Error is caught first, so what lands here is some other exception, such as a
      // std::out_of_range from a container.
      ADD_FAILURE() << c.what << ": not a quorin::Error: " << e.what();
    }
  }
}

TEST_F(ValueTest, DetachedRecordLivesWhileHeld) {
  RecordRef b = makeBag();
  Value best = b->get("best");
  b = nullptr;
  EXPECT_EQ(best.asRecord()->get("kind"), Value(1));
  // With the bag gone, the count of 1 shows that best is the sole holder and that the bag gave up
  // its reference.
  EXPECT_EQ(best.asRecord()->refCount(), 1u);
}

}  // namespace
}  // namespace quorin::zero

namespace quorin::zero {
namespace {

// Records are pooled per thread; one made on a thread that has ended, or freed
// on another thread, must stay sound.
TEST(RecordMemory, RecordsOutliveTheThreadThatMadeThem) {
  // Declared before the thread and before kept, so the type outlives the records made from it.
  RecordType t("T", {"a", "b"});
  std::vector<RecordRef> kept;
  std::thread([&] {
    // This Runtime ends with the thread, so the kept records must not need it afterwards.
    Runtime rt;
    for (int i = 0; i < 100; ++i) {
      RecordRef r = Record::make(t);
      rt.makeDataTable(*r);
      rt.initSet(*r, "a", i);
      // A nested array makes freeing a record on the other thread release a second object too.
      rt.initSet(*r, "b", Value(Array::make(Value(0), std::nullopt)));
      if (i % 2) kept.push_back(r);  // the others go back to this thread's pool
    }
  }).join();
  // Odd i from 1 to 99 gives 50 records, the last with a = 99. join has finished by now, so
  // reading them here does not race with the thread.
  ASSERT_EQ(kept.size(), 50u);
  EXPECT_EQ(kept[49]->get("a"), Value(99));
  kept.clear();  // freed on the main thread
  // Whatever memory it gets, a new record must show nothing of a freed one: size counts fields
  // already set, so it is 0 although T declares two.
  RecordRef fresh = Record::make(t);
  EXPECT_EQ(fresh->size(), 0u);
  EXPECT_EQ(fresh->build(), Build::Unmarked);
}

}  // namespace
}  // namespace quorin::zero
