/*
 * Checks that values which share containers, hold themselves or nest 20,000 links deep are copied,
 * written as JSON and freed correctly. The tables kShapes and kChains supply builders, and
 * expectCopyOf compares each original with its copy using a work list instead of recursion, so the
 * check itself can follow the deepest chains. The deep tests build, use and release their values
 * inside onSmallStack. Reference counts cannot free a cycle, so each test that makes one breaks it
 * by hand before it ends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <quorin/error.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value.hpp>
#include <quorin/zero/value_json.hpp>

#include "../support/small_stack.hpp"

namespace quorin::zero {
namespace {

using ::testing::HasSubstr;

// The address serves as the container's identity. Null means that the value is no table, record or
// array; such values are compared with == instead.
const void* containerOf(const Value& v) {
  if (const Table* t = v.asTable()) return t;
  if (const Record* r = v.asRecord()) return r;
  if (const Array* a = v.asArray()) return a;
  return nullptr;
}

// Walks an original and its copy side by side: equal scalars, and containers
// matched one to one, none of the original's in the copy, so that the copy
// shares and cycles where the original does.
void expectCopyOf(const Value& original, const Value& copy) {
  // The two maps run in opposite directions, which makes the match one to one: `to` catches a
  // shared container that was copied twice, `from` catches two containers merged into one copy.
  std::unordered_map<const void*, const void*> to, from;
  std::vector<std::pair<Value, Value>> todo{{original, copy}};
  while (!todo.empty()) {
    // The pair is moved out before pop_back destroys it, and before the pushes below can move the
    // list's storage.
    const auto [a, b] = std::move(todo.back());
    todo.pop_back();
    const void* pa = containerOf(a);
    if (!pa) {
      // A failed ASSERT returns from this function only; the calling test carries on.
      ASSERT_EQ(a, b);
      continue;
    }
    // With equal forms, the accessor that succeeds on `a` below also succeeds on `b`, so `b` needs
    // no null checks of its own.
    ASSERT_EQ(a.form(), b.form());
    const void* pb = containerOf(b);
    ASSERT_NE(pa, pb) << "the copy holds a container of the original";
    // emplace leaves an existing entry alone, so `it->second` is the partner recorded at the first
    // meeting, and `fresh` is false when this container has been met before.
    const auto [it, fresh] = to.emplace(pa, pb);
    ASSERT_EQ(it->second, pb) << "one container copied twice";
    ASSERT_EQ(from.emplace(pb, pa).first->second, pa) << "two containers copied as one";
    // Without this skip a cycle would put its own members back on the list forever.
    if (!fresh) continue;
    if (const Table* ta = a.asTable()) {
      const Table* tb = b.asTable();
      // Equal sizes let the loop test only the first iterator against its end. Entries are
      // compared in iteration order, so the copy must keep that order as well.
      ASSERT_EQ(ta->size(), tb->size());
      for (auto i = ta->begin(), j = tb->begin(); i != ta->end(); ++i, ++j) {
        ASSERT_EQ((*i).key, (*j).key);
        todo.emplace_back((*i).value, (*j).value);
      }
    } else if (const Record* ra = a.asRecord()) {
      const Record* rb = b.asRecord();
      ASSERT_EQ(ra->type(), rb->type());
      ASSERT_EQ(ra->size(), rb->size());
      ASSERT_EQ(ra->extraCount(), rb->extraCount());
      for (std::size_t i = 0; i < ra->size(); ++i)
        todo.emplace_back(ra->valueAt(i), rb->valueAt(i));
      for (std::size_t i = 0; i < ra->extraCount(); ++i) {
        ASSERT_EQ(ra->extraAt(i).first, rb->extraAt(i).first);
        todo.emplace_back(ra->extraAt(i).second, rb->extraAt(i).second);
      }
    } else {
      const Array* aa = a.asArray();
      const Array* ab = b.asArray();
      ASSERT_EQ(aa->size(), ab->size());
      ASSERT_EQ(aa->key(), ab->key());
      // The template is walked like an element, so sharing between the template and the elements
      // has to survive the copy too.
      todo.emplace_back(aa->elementTemplate(), ab->elementTemplate());
      for (std::size_t i = 0; i < aa->size(); ++i) todo.emplace_back(aa->at(i), ab->at(i));
    }
  }
}

RecordType plain("Plain", {});

ArrayRef arrayOf(Value element) {
  // The same value serves as template and as first element, so it is copied here and moved only on
  // the next line.
  ArrayRef a = Array::make(element, std::nullopt);
  a->push(std::move(element));
  return a;
}

// Shapes met twice or inside themselves, through tables, records and arrays.
// Each gives its value and how to break its cycles, so that it is freed.
struct Shape {
  const char* name;
  std::function<Value()> make;
  // Null for a shape without cycles; the caller tests it before calling.
  std::function<void(const Value&)> unlink;
};

const Shape kShapes[] = {
    {"a table holding a record whose extra holds the table",
     [] {
       TableRef t = Table::make();
       RecordRef r = Record::make(plain);
       r->setExtra("back", Value(t));
       // This closes the loop table, record, table. The unlink function cuts it at the record's
       // extra, after which ordinary reference counting frees both.
       t->set("r", Value(r));
       return Value(t);
     },
     [](const Value& v) { fieldOf(v, "r").asRecord()->setExtra("back", Value()); }},
    {"a record whose extra holds itself",
     [] {
       RecordRef r = Record::make(plain);
       r->setExtra("self", Value(r));
       r->setExtra("n", 1);
       return Value(r);
     },
     [](const Value& v) { v.asRecord()->setExtra("self", Value()); }},
    {"an array of arrays that holds itself",
     [] {
       // The innermost table is made first and left empty, because the outer array it has to hold
       // does not exist until the next line.
       TableRef back = Table::make();
       ArrayRef outer = arrayOf(Value(arrayOf(Value(back))));
       back->set(1, Value(outer));
       return Value(outer);
     },
     [](const Value& v) { v.asArray()->at(0).asArray()->at(0).asTable()->set(1, Value()); }},
    {"a record and an array each held twice",
     [] {
       RecordRef r = Record::make(plain);
       r->setExtra("n", 7);
       ArrayRef a = arrayOf(Value(r));
       TableRef t = Table::make();
       t->set("r", Value(r));
       t->set("a", Value(a));
       t->set("again", Value(a));
       RecordRef holder = Record::make(plain);
       // The record is now reached from the array, from the table and from this holder, and the
       // array twice from the table. Nothing leads back to a container above it, so there is
       // nothing to unlink.
       holder->setExtra("t", Value(t));
       holder->setExtra("r", Value(r));
       return Value(holder);
     },
     nullptr},
};

TEST(DeepCopy, KeepsSharingAndCyclesThroughEveryContainer) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const Value original = s.make();
    const Value copy = original.clone();
    expectCopyOf(original, copy);
    // One map serves both deepCopy calls below, which is why the second call can return the very
    // table the first one made.
    Copies copies;
    TableRef both = Table::makeList({original, original});
    const Value bothCopy(both->deepCopy(copies));
    expectCopyOf(Value(both), bothCopy);
    EXPECT_EQ(Value(both->deepCopy(copies)), bothCopy) << "a table already copied is reused";
    // Position 1 of the copied list is enough: positions 1 and 2 hold the same copy, as the walk
    // above has checked.
    if (s.unlink)
      for (const Value* v : {&original, &copy, &fieldOf(bothCopy, 1)}) s.unlink(*v);
  }
}

// An object without content, whose lifetime is watched through a weak pointer.
struct Marker : Object {};

// A copy map keeps what it names: a copy let go of elsewhere is still the one
// reused, an original let go of is never mistaken for a later table (whose
// address could be the freed one's), and clear() lets go of both.
TEST(DeepCopy, ACopyMapHoldsItsOriginalsAndCopies) {
  Copies copies;
  auto marker = std::make_shared<Marker>();
  const std::weak_ptr<Marker> seen = marker;
  const Table* firstCopy = nullptr;
  {
    TableRef original = Table::makeList({"a", Value(marker)});
    TableRef inner = Table::makeList({"in"});
    original->set("inner", Value(inner));
    TableRef copy = original->deepCopy(copies);
    firstCopy = copy.get();
    // The two entries are the outer table and "inner"; the marker is an object, which copies
    // share, so it adds none.
    EXPECT_EQ(copies.size(), 2u);
    TableRef holder = Table::makeList({Value(original)});
    TableRef again = holder->deepCopy(copies);  // its copy let go of above
    EXPECT_EQ(again->get(1).asTable(), firstCopy) << "the copy made before is reused";
    EXPECT_EQ(again->get(1).asTable()->get(1), Value("a"));
  }
  // From here on only the tables kept in the map own the marker.
  marker.reset();
  EXPECT_FALSE(seen.expired()) << "the map holds the original and its copy";
  // Many short-lived tables give the allocator repeated chances to reuse an address. The map must
  // not take any of them for a table it already knows.
  for (int i = 0; i < 64; ++i) {
    TableRef fresh = Table::makeList({i});
    TableRef copy = fresh->deepCopy(copies);
    ASSERT_NE(copy.get(), firstCopy);
    ASSERT_EQ(copy->get(1), Value(i)) << "a fresh table is copied, not matched";
  }
  copies.clear();
  EXPECT_EQ(copies.size(), 0u);
  EXPECT_TRUE(seen.expired()) << "clear lets go of what the map held";
}

// Code that freeing runs (an object's destructor) may use the map being
// cleared or destroyed: it finds it empty.
TEST(DeepCopy, ACopyMapUsedByWhatItsFreeingRuns) {
  struct CopiesOnItsEnd : Object {
    Copies* map = nullptr;
    TableRef other = Table::makeList({1});
    std::size_t* seen = nullptr;
    ~CopiesOnItsEnd() override {
      *seen = map->size();
      // Adds to the map while the map is letting go of its contents, which is the re-entry under
      // test.
      other->deepCopy(*map);
    }
  };
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "cleared");
    auto copies = std::make_unique<Copies>();
    // A starting value that the destructor cannot report here, so the final check for 0 also
    // proves that it ran.
    std::size_t seen = 99;
    {
      auto hook = std::make_shared<CopiesOnItsEnd>();
      hook->map = copies.get();
      hook->seen = &seen;
      // The list is a temporary, gone at the end of this statement. Once the block closes, the
      // map's original and copy are the last owners of the hook, so emptying the map runs its
      // destructor.
      Table::makeList({Value(hook)})->deepCopy(*copies);
    }
    if (destroy) {
      copies.reset();
    } else {
      copies->clear();
      EXPECT_EQ(copies->size(), 1u) << "what the destructor copied is noted afresh";
    }
    EXPECT_EQ(seen, 0u);
  }
}

// Starts the copy at the record and at the array themselves instead of at a Value. The self
// reference in the copy must lead to the copy, not back to the original.
TEST(DeepCopy, OfARecordOrArrayInsideItself) {
  RecordRef r = Record::make(plain);
  r->setExtra("self", Value(r));
  RecordRef copy = r->clone();
  EXPECT_EQ(copy->extra("self")->asRecord(), copy.get());
  ArrayRef a = arrayOf(Value(r));
  ArrayRef arrayCopy = a->clone();
  EXPECT_NE(arrayCopy->at(0).asRecord(), r.get());
  EXPECT_EQ(arrayCopy->at(0).asRecord()->extra("self")->asRecord(), arrayCopy->at(0).asRecord());
  // Three separate records each own themselves by now: the original, its clone and the one inside
  // the cloned array. Each loop is cut on its own.
  for (Record* each : {r.get(), copy.get(), arrayCopy->at(0).asRecord()})
    each->setExtra("self", Value());
}

using quorin::testing::onSmallStack;

constexpr int kLinks = 20'000;

// A chain of links, each one holding the next, and its JSON text.
struct Chain {
  const char* name;
  std::function<Value(Value inner)> link;
  // What one link writes before and after its inner value. The innermost value is an empty table,
  // written "[]", so two links of the list chain give "[[" + "[]" + "]]".
  const char* open;
  const char* close;
};

const Chain kChains[] = {
    {"tables as lists",
     [](Value inner) {
       TableRef t = Table::make();
       t->set(1, std::move(inner));
       return Value(t);
     },
     "[", "]"},
    {"tables as objects",
     [](Value inner) {
       TableRef t = Table::make();
       t->set("k", std::move(inner));
       return Value(t);
     },
     R"({"k":)", "}"},
    {"tables written as entries",
     [](Value inner) {
       TableRef t = Table::make();
       t->set(1, std::move(inner));
       // The number 1 and the text "1" would become the same JSON key, so the table is written as
       // a list of key and value pairs.
       t->set("1", 0);
       return Value(t);
     },
     R"({"$entries":[[1,)", R"(],["1",0]]})"},
    {"records through extra fields",
     [](Value inner) {
       RecordRef r = Record::make(plain);
       r->setExtra("next", std::move(inner));
       return Value(r);
     },
     R"({"next":)", "}"},
    {"arrays of tables",
     [](Value inner) {
       TableRef t = Table::make();
       t->set(1, std::move(inner));
       // Each link adds two levels, an array and the table in it, hence the doubled brackets.
       return Value(arrayOf(Value(t)));
     },
     "[[", "]]"},
};

Value chain(const std::function<Value(Value)>& link, int links) {
  Value v(Table::make());
  // Moving the value in and out leaves each link as the only owner of the one inside it, so
  // dropping the outermost releases the whole chain.
  for (int i = 0; i < links; ++i) v = link(std::move(v));
  return v;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DeepChain, IsCopiedWrittenAndFreed) {
  JsonValueOptions options;
  // Needed by the chain whose keys clash.
  options.entriesOnClash = true;
  for (const Chain& c : kChains) {
    SCOPED_TRACE(c.name);
    onSmallStack([&] {
      // Both chains are locals of this function, so they are also freed inside onSmallStack.
      const Value root = chain(c.link, kLinks);
      const Value copy = root.clone();
      expectCopyOf(root, copy);
      const std::string text = repeat(c.open, kLinks) + "[]" + repeat(c.close, kLinks);
      EXPECT_EQ(writeJsonValue(root, options), text);
      EXPECT_EQ(writeJsonValue(copy, options), text);
    });
  }
}

TEST(DeepChain, InsideItselfIsMarkedOrRefused) {
  onSmallStack([] {
    Value root(Table::make());
    for (int i = 0; i < kLinks; ++i) {
      TableRef t = Table::make();
      t->set("k", std::move(root));
      root = Value(t);
    }
    // The innermost table has no "k", so the lookup gives no table and the walk stops there.
    Table* last = root.asTable();
    while (const Table* next = last->get("k").asTable()) last = const_cast<Table*>(next);
    last->set("k", root);  // the innermost holds the outermost
    const Value copy = root.clone();
    expectCopyOf(root, copy);
    // The loop above wrapped kLinks tables around the first one, so kLinks + 1 are opened before
    // the outermost is met again and replaced by the cycle mark.
    EXPECT_EQ(dump(root),
              repeat(R"({"k":)", kLinks + 1) + R"({"$cycle":true})" + repeat("}", kLinks + 1));
    EXPECT_THROW(writeJsonValue(root), Error);
    JsonValueOptions bounded;
    // The bound is far below the length of the ring, so the depth error comes before the walk
    // could return to the root.
    bounded.maxDepth = 1000;
    try {
      writeJsonValue(root, bounded);
      ADD_FAILURE() << "no error past the bound";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("nested deeper than 1000 levels"));
    }
    last->set("k", Value());
    Table* lastCopy = copy.asTable();
    while (const Table* next = lastCopy->get("k").asTable()) {
      // The copy is a ring by now and has no end to find, so the walk stops at the table whose
      // next one is the root.
      if (next == copy.asTable()) break;
      lastCopy = const_cast<Table*>(next);
    }
    lastCopy->set("k", Value());
  });
}

struct Holder : Object {
  Value kept;
};

TEST(DeepChain, ThroughFunctionsAndObjectsIsFreed) {
  const std::function<Value(Value)> links[] = {
      [](Value inner) {
        // The function owns the rest of the chain through its captured copy of `inner`, so freeing
        // the function frees the next link.
        return Value(
            Function::make([inner](std::span<const Value>) { return std::vector{inner}; }));
      },
      [](Value inner) {
        auto h = std::make_shared<Holder>();
        h->kept = std::move(inner);
        return Value(h);
      },
      [](Value inner) {
        TableRef t = Table::make();
        // Puts an expired weak value ahead of the one that carries the chain on, so freeing has to
        // get past it.
        t->set(1, Value::weak(std::make_shared<Holder>()));  // gone at once
        t->set(2, std::move(inner));
        return Value(t);
      },
  };
  for (const auto& link : links) {
    onSmallStack([&] {
      auto last = std::make_shared<Holder>();
      std::weak_ptr<Holder> seen = last;
      Value v(last);
      // The chain is now the only owner of the innermost object, which makes `seen` a witness for
      // the release of every link around it.
      last.reset();
      for (int i = 0; i < kLinks; ++i) v = link(std::move(v));
      EXPECT_FALSE(seen.expired());
      v = Value();
      EXPECT_TRUE(seen.expired()) << "the whole chain is freed when its last reference goes";
    });
  }
}

}  // namespace
}  // namespace quorin::zero
