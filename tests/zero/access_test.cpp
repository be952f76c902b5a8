/*
 * Pins down how script-like values are read, written, compared and turned into text. The field
 * tests are tables of cases: each row names a holder by a letter, the holder is built afresh, and
 * one free function (`fieldOf`, `setField` or `withField`) is run on it and its result compared.
 * Writes to records are checked on two sides, the declared field and the extras, because a value
 * the field does not take is kept as an extra. The later tests cover key equality, writes during
 * which the holder itself grows, and the text form of numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <quorin/zero/runtime.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value_json.hpp>

namespace quorin::zero {

// Failures show values in their dump form.
inline void PrintTo(const Value& v, std::ostream* os) { *os << dump(v); }

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Fresh holders for each case: a table {a = 1, [2] = "two"}, a Hero record
// (id 7, name "Li", a Dress record) with the extra skinVO = "s1", and an
// array of the numbers 4 and 5.
struct Holders {
  RecordType dressType{"Dress", {"id"}};
  RecordType heroType{"Hero", {"id", "name", "dress"}};
  RecordType otherType{"Other", {}};
  Runtime rt;

  Value table() const {
    TableRef t = Table::make();
    t->set("a", 1);
    t->set(2, "two");
    return Value(t);
  }
  // The nested record is completed first, because it becomes the starting value of `dress`.
  // `skinVO` is not among the fields declared in `heroType`, so it goes in as an extra, and a
  // fresh record has an extra count of 1.
  Value record() const {
    RecordRef dress = Record::make(dressType);
    rt.makeDataTable(*dress);
    rt.initSet(*dress, "id", 0);
    RecordRef r = Record::make(heroType);
    rt.makeDataTable(*r);
    rt.initSet(*r, "id", 7);
    rt.initSet(*r, "name", "Li");
    rt.initSet(*r, "dress", Value(dress));
    r->setExtra("skinVO", "s1");
    return Value(r);
  }
  Value array() const {
    ArrayRef a = Array::make(Value(0), std::nullopt);
    a->push(4);
    a->push(5);
    return Value(a);
  }
  // A record of a type other than Dress, for checking a write that the `dress` field does not
  // take.
  Value other() const {
    RecordRef r = Record::make(otherType);
    rt.makeDataTable(*r);
    return Value(r);
  }
  // Each call builds a new holder, so a write made in one case cannot reach the next. A letter
  // without a case, such as '-', gives nil.
  Value make(char kind) const {
    switch (kind) {
      case 't':
        return table();
      case 'r':
        return record();
      case 'a':
        return array();
      case 'n':
        return Value(3);
    }
    return Value();
  }
};

TEST(FieldAccess, ReadsByOneRule) {
  const Holders h;
  struct Case {
    char holder;  // t table, r record, a array, n a number, - nil
    Value key;
    Value want;
  };
  // Array positions count from 1: with the items 4 and 5, key 1 reads 4 and key 2.0 reads 5, while
  // 0, 3, -1 and 1.5 read nil. A text key is not turned into a number, so "2" misses the table's
  // key 2.
  const Case cases[] = {
      {'t', "a", 1},
      {'t', 2, "two"},
      {'t', 2.0, "two"},  // 2.0 is the key 2
      {'t', "2", Value()},
      {'t', Value(), Value()},
      {'t', kNaN, Value()},
      {'r', "id", 7},
      {'r', "name", "Li"},
      {'r', "skinVO", "s1"},  // an extra, where no field is declared
      {'r', "missing", Value()},
      {'r', 1, Value()},  // records have text keys only
      {'a', 1, 4},
      {'a', 2.0, 5},
      {'a', 0, Value()},
      {'a', 3, Value()},
      {'a', -1, Value()},
      {'a', 1.5, Value()},
      {'a', "1", Value()},
      {'n', "a", Value()},
      {'-', "a", Value()},
  };
  for (const Case& c : cases) {
    const Value holder = h.make(c.holder);
    EXPECT_EQ(fieldOf(holder, c.key), c.want) << c.holder << " " << dump(c.key);
  }
}

TEST(FieldAccess, WritesByOneRule) {
  const Holders h;
  struct Case {
    const char* what;
    char holder;
    Value key;
    Value value;
    // What `setField` returns. It is true also when a declared field keeps its old value and the
    // new one goes to the extras: writing "x" to `id` returns true, `id` still reads 7, and the
    // extra `id` is "x".
    bool stored;
    Value read;   // fieldOf(holder, key) after the write
    Value extra;  // records: extra(key) after the write
  };
  const Value dressOfOtherType = h.other();
  const Case cases[] = {
      {"table entry", 't', "a", 2, true, 2, Value()},
      {"new table entry", 't', "b", 3, true, 3, Value()},
      {"2.0 writes key 2", 't', 2.0, "deux", true, "deux", Value()},
      {"nil removes", 't', "a", Value(), true, Value(), Value()},
      {"nil key", 't', Value(), 1, false, Value(), Value()},
      {"NaN key", 't', kNaN, 1, false, Value(), Value()},
      {"boolean key", 't', true, 1, false, Value(), Value()},
      {"declared field", 'r', "id", 8, true, 8, Value()},
      {"declared field, other form", 'r', "id", "x", true, 7, "x"},
      {"declared field, nil", 'r', "name", Value(), true, "Li", Value()},
      {"record of another type", 'r', "dress", dressOfOtherType, true, Value(), dressOfOtherType},
      {"undeclared field", 'r', "skinVO", "s2", true, "s2", "s2"},
      {"number key on a record", 'r', 1, 2, false, Value(), Value()},
      {"array", 'a', 1, 9, false, 4, Value()},
      {"number", 'n', "a", 1, false, Value(), Value()},
      {"nil", '-', "a", 1, false, Value(), Value()},
  };
  for (const Case& c : cases) {
    const Value holder = h.make(c.holder);
    EXPECT_EQ(setField(holder, c.key, c.value), c.stored) << c.what;
    // The `read` column of this row is a placeholder and is not compared; the type name shows that
    // the field still holds its first record.
    if (std::string_view(c.what) == "record of another type") {
      // The declared field keeps its Dress record.
      EXPECT_EQ(fieldOf(holder, c.key).asRecord()->typeName(), "Dress");
    } else {
      EXPECT_EQ(fieldOf(holder, c.key), c.read) << c.what;
    }
    // A missing extra and a nil extra both count as nil here, so this comparison cannot tell them
    // apart. The pointer check after the loop does that.
    if (const Record* r = holder.asRecord()) {
      const auto name = c.key.asText();
      const Value* extra = name ? r->extra(*name) : nullptr;
      EXPECT_EQ(extra ? *extra : Value(), c.extra) << c.what;
    }
  }
  // A nil written to a declared field is kept as a nil extra, not lost.
  const Value r = h.record();
  setField(r, "name", Value());
  ASSERT_NE(r.asRecord()->extra("name"), nullptr);
  // The two are `skinVO`, set when the record was built, and the nil `name`.
  EXPECT_EQ(r.asRecord()->extraCount(), 2u);
}

TEST(FieldAccess, WithFieldChangesOnlyTheCopy) {
  const Holders h;
  const Value t = h.table();
  const Value tc = withField(t, "a", 9);
  EXPECT_NE(tc.asTable(), t.asTable());
  EXPECT_EQ(fieldOf(tc, "a"), Value(9));
  EXPECT_EQ(fieldOf(tc, 2), Value("two"));
  EXPECT_EQ(fieldOf(t, "a"), Value(1));

  const Value r = h.record();
  const Value rc = withField(r, "skinVO", "s9");
  // The copy follows the same rule as `setField`: the text lands in the extras of `rd`, its `id`
  // still reads 7, and `r` gains no extra.
  const Value rd = withField(r, "id", "not a number");
  EXPECT_NE(rc.asRecord(), r.asRecord());
  EXPECT_EQ(fieldOf(rc, "skinVO"), Value("s9"));
  EXPECT_EQ(fieldOf(r, "skinVO"), Value("s1"));
  EXPECT_EQ(fieldOf(rc, "dress").asRecord(), fieldOf(r, "dress").asRecord());  // shared
  EXPECT_EQ(fieldOf(rd, "id"), Value(7));
  EXPECT_EQ(*rd.asRecord()->extra("id"), Value("not a number"));
  EXPECT_EQ(r.asRecord()->extra("id"), nullptr);

  const Value a = h.array();
  // An array takes no field writes, so the very same array comes back, not a copy, and its first
  // item is still 4.
  EXPECT_EQ(withField(a, 1, 9).asArray(), a.asArray());
  EXPECT_EQ(fieldOf(a, 1), Value(4));
  EXPECT_TRUE(withField(Value(), "a", 1).isNil());
}

TEST(FieldAccess, KeyEquality) {
  // As a double this rounds to 9007199254740992, so a comparison made in doubles would wrongly
  // call it equal to that neighbour in the cases below.
  const Value big = std::int64_t{9007199254740993};  // 2^53 + 1
  struct Case {
    Value a, b;
    bool same;
  };
  const Case cases[] = {
      {1, 1.0, true},      {0.1, 0.1, true},
      {"a", "a", true},    {"1", 1, false},
      {1, 2, false},       {big, 9007199254740992.0, false},
      {kNaN, kNaN, false}, {Value(), Value(), false},
      {true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Table::sameKey(c.a, c.b), c.same) << dump(c.a) << " " << dump(c.b);
    EXPECT_EQ(Table::sameKey(c.b, c.a), c.same) << dump(c.a) << " " << dump(c.b);
    // Equal keys must also find each other's entries: a value stored under 1 is read back under
    // 1.0.
    if (c.same) {
      EXPECT_TRUE(Table::isKey(c.a));
      TableRef t = Table::make();
      t->set(c.a, "x");
      EXPECT_EQ(t->get(c.b), Value("x"));
    }
  }
  EXPECT_FALSE(Table::isKey(kNaN));
  EXPECT_TRUE(Table::isKey(kInf));
}

// An object whose end writes new keys into a table, or new extras into a
// record, moving their entries.
struct Grows : Object {
  // Plain pointers, because the holder owns this object: an owning pointer back would form a
  // cycle, and the destructor would not run. The holder must therefore outlive this object.
  Table* table = nullptr;
  Record* record = nullptr;
  ~Grows() override {
    for (int i = 0; i < 64; ++i) {
      const std::string name = "grown" + std::to_string(i);
      if (table) table->set(Value(name), i);
      if (record) record->setExtra(name, i);
    }
  }
};

TEST(FieldAccess, AWriteWhoseOldValueGrowsTheHolderLands) {
  struct Case {
    const char* what;
    bool inRecord;
    std::function<void(const Value& holder)> write;  // writes 2 over the object at "o"
  };
  // Each write drops the object at "o", so its destructor adds 64 entries to the holder while the
  // write is still under way. In the row that sets nil first, the growth comes with the removal,
  // and the second write then has to add "o" anew.
  const Case cases[] = {
      {"Table::set", false, [](const Value& h) { h.asTable()->set("o", 2); }},
      {"setField of a table", false, [](const Value& h) { setField(h, "o", 2); }},
      {"Table::set to nil, then again", false,
       [](const Value& h) {
         h.asTable()->set("o", Value());
         h.asTable()->set("o", 2);
       }},
      {"Record::setExtra", true, [](const Value& h) { h.asRecord()->setExtra("o", 2); }},
      {"setField of a record", true, [](const Value& h) { setField(h, "o", 2); }},
  };
  // With no declared fields, "o" and the grown names are all extras.
  RecordType plain("Plain", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto grows = std::make_shared<Grows>();
    Value holder;
    if (c.inRecord) {
      RecordRef r = Record::make(plain);
      grows->record = r.get();
      holder = Value(r);
    } else {
      TableRef t = Table::make();
      grows->table = t.get();
      holder = Value(t);
    }
    // The move hands over the only reference, so the write below ends the object. A reference kept
    // in `grows` would outlive `holder`, and the destructor would then write through a dangling
    // pointer.
    setField(holder, "o", Value(std::move(grows)));
    c.write(holder);
    EXPECT_EQ(fieldOf(holder, "o"), Value(2));
    // Shows that the destructor ran to its last name and that its entries survived the write.
    EXPECT_EQ(fieldOf(holder, "grown63"), Value(63));
  }
}

TEST(NumberText, ScriptLayerRule) {
  struct Case {
    Value number;
    const char* text;
  };
  // Numbers with a fraction get at most 14 significant digits: 123456789012345.6 becomes
  // 1.2345678901235e+14. Whole doubles such as 1e16 are written out in full, though 1e300 takes
  // the exponent form. The sign is dropped for zero and NaN but kept for infinity.
  const Case cases[] = {
      {1, "1"},
      {1.0, "1"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.0 / 3, "0.33333333333333"},
      {1e15, "1000000000000000"},
      {1e16, "10000000000000000"},
      {std::int64_t{9007199254740993}, "9007199254740993"},  // 2^53 + 1, whole
      {123456789012345.6, "1.2345678901235e+14"},
      {1e300, "1e+300"},
      {kNaN, "nan"},
      {std::copysign(kNaN, -1.0), "nan"},
      {kInf, "inf"},
      {-kInf, "-inf"},
  };
  const Value big = std::int64_t{9007199254740993};  // no double holds it
  for (const Case& c : cases) {
    EXPECT_EQ(textOf(c.number), std::optional<std::string>(c.text)) << c.text;
    // `numberText` is given the number as a double, which would turn this one into
    // 9007199254740992; only `textOf` sees the whole number.
    if (c.number != big) {
      EXPECT_EQ(numberText(*c.number.asNumber()), c.text);
    }
  }
  EXPECT_EQ(textOf("0.10"), std::optional<std::string>("0.10"));  // a text is itself
  EXPECT_EQ(textOf(true), std::nullopt);
  EXPECT_EQ(textOf(Value()), std::nullopt);
}

}  // namespace
}  // namespace quorin::zero
