/*
 * Checks how a Value holds objects and functions: shared by its copies, owned or merely watched,
 * and read as nil once a watched object is gone. The tests drop owners one at a time and look at a
 * death counter in Node or at a std::weak_ptr to see exactly when the object dies. Further tests
 * cover what an object field accepts, how functions are called, and how both kinds appear in
 * toJson's text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <quorin/error.hpp>
#include <quorin/zero/json.hpp>
#include <quorin/zero/runtime.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::zero {
namespace {

using ::testing::HasSubstr;

struct Node : Object {
  // The counter is optional and belongs to the caller; when given, it must outlive the node, whose
  // destructor writes to it.
  explicit Node(int* deaths = nullptr) : deaths(deaths) {}
  ~Node() override {
    if (deaths) ++*deaths;
  }
  // This is the name that toJson writes after "$object".
  std::string_view typeName() const override { return "node"; }
  int* deaths;
  Value kept;  // a value the node keeps, as engine nodes do
};

TEST(ObjectValue, SharesOwnershipWithItsCopies) {
  int deaths = 0;
  auto node = std::make_shared<Node>(&deaths);
  Value a(node);
  Value b = a;
  EXPECT_EQ(a.form(), Form::Object);
  EXPECT_FALSE(a.isNil());
  EXPECT_FALSE(a.isWeak());
  EXPECT_EQ(a.asObject().get(), node.get());
  EXPECT_EQ(b.asObjectOf<Node>(), node);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, Value(node)) << "values made apart from one object are equal";
  EXPECT_NE(a, Value(std::make_shared<Node>()));
  EXPECT_EQ(a.clone().asObject(), node) << "clone shares objects";
  // Three owners remain at this point: node, a and b. The first two are dropped here, so the node
  // must live until b is overwritten.
  node.reset();
  a = Value();
  EXPECT_EQ(deaths, 0) << "b still owns the node";
  b = Value();
  EXPECT_EQ(deaths, 1);
}

TEST(ObjectValue, NullPointerIsNil) {
  // A null pointer makes a plain nil, not an object value with nothing in it, so isNil is enough
  // to rule out both.
  EXPECT_TRUE(Value(std::shared_ptr<Node>()).isNil());
  EXPECT_TRUE(Value::weak(std::weak_ptr<Object>()).isNil());
}

TEST(ObjectValue, WeakReadsNilOnceTheObjectIsGone) {
  auto node = std::make_shared<Node>();
  Value w = Value::weak(node);
  // Copied while the node is alive, to show that a copy of a weak value is weak as well and turns
  // nil at the same moment.
  Value copy = w;
  EXPECT_TRUE(w.isWeak());
  EXPECT_EQ(w.form(), Form::Object);
  EXPECT_EQ(w.asObjectOf<Node>(), node);
  EXPECT_EQ(w, Value(node)) << "weak and strong to one object are equal";
  EXPECT_EQ(node.use_count(), 1) << "a weak value owns nothing";
  node.reset();
  for (const Value* v : {&w, &copy}) {
    EXPECT_TRUE(v->isNil());
    EXPECT_EQ(v->form(), Form::Nil);
    EXPECT_EQ(v->asObject(), nullptr);
    EXPECT_EQ(*v, Value());
  }
}

TEST(ObjectValue, WeakValuesBreakOwnershipCycles) {
  int deaths = 0;
  auto parent = std::make_shared<Node>(&deaths);
  auto child = std::make_shared<Node>(&deaths);
  parent->kept = Value(child);
  // Only the parent's link to the child owns. With a strong value here as well, the two would keep
  // each other alive after the test let go of them.
  child->kept = Value::weak(parent);
  EXPECT_EQ(child->kept.asObject(), parent);
  parent.reset();
  EXPECT_EQ(deaths, 1) << "the parent died although its child points back at it";
  // The dying parent gave up its share of the child, leaving the local pointer as the sole owner.
  EXPECT_EQ(child.use_count(), 1);
  EXPECT_TRUE(child->kept.isNil());
}

// A field keeps the form it was declared with: one declared with an object,
// strong or weak, takes any object, also once a weak one's object is gone.
TEST(ObjectValue, ObjectFieldsTakeObjectsWhateverTheirDefaultBecame) {
  RecordType type("Holder", {"node"});
  Runtime rt;
  auto keptNode = std::make_shared<Node>();
  for (const bool weakDefault : {false, true}) {
    SCOPED_TRACE(weakDefault ? "weak default" : "strong default");
    auto first = std::make_shared<Node>();
    RecordRef r = Record::make(type);
    rt.makeDataTable(*r);
    // This first value settles the field's declared form, which later writes are checked against.
    rt.initSet(*r, "node", weakDefault ? Value::weak(first) : Value(first));
    first.reset();  // a weak default now reads as nil
    auto gone = std::make_shared<Node>();
    // Reads as nil by the time it is written, yet the field must take it as an object value.
    const Value goneWeak = Value::weak(gone);
    gone.reset();
    for (const Value& v : {Value(keptNode), Value::weak(keptNode), goneWeak}) {
      EXPECT_TRUE(r->takes("node", v));
      EXPECT_NO_THROW(r->set("node", v));
      EXPECT_TRUE(setField(Value(r), "node", v));
      EXPECT_EQ(r->extra("node"), nullptr) << "kept in the field, not as an extra";
      // For the expired weak value both sides are null, so the comparison holds there too.
      EXPECT_EQ(fieldOf(Value(r), "node").asObject(), v.asObject());
    }
    EXPECT_FALSE(r->takes("node", Value("text")));
    try {
      // takes only answers whether a value would fit, while set raises an Error that names both
      // forms.
      r->set("node", Value(1));
      ADD_FAILURE() << "a number written to an object field";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("cannot write a number to a object field"));
    }
  }
}

TEST(FunctionValue, CallsWithArgumentsAndReturnsResults) {
  int calls = 0;
  Value f(Function::make([&](std::span<const Value> args) {
    ++calls;
    std::vector<Value> out;
    // Every argument has to be an integer, as the result of asInteger is used unchecked. Arguments
    // 1 and 4 give 2 and 8.
    for (const Value& a : args) out.push_back(Value(*a.asInteger() * 2));
    return out;
  }));
  Value g = f;
  ASSERT_EQ(f.form(), Form::Function);
  ASSERT_NE(g.asFunction(), nullptr);
  EXPECT_EQ(g.asFunction(), f.asFunction()) << "copies share the function";
  EXPECT_EQ(f, g);
  const std::vector<Value> r = (*g.asFunction())({Value(1), Value(4)});
  EXPECT_THAT(r, ::testing::ElementsAre(Value(2), Value(8)));
  // An empty argument list is a valid call: the body runs, returns no values and brings the count
  // to 2.
  EXPECT_TRUE(f.asFunction()->call({}).empty());
  EXPECT_EQ(calls, 2);
  EXPECT_NE(f, Value(Function::make([](std::span<const Value>) { return std::vector<Value>{}; })));
}

TEST(FunctionValue, NeedsABody) { EXPECT_THROW(Function::make(nullptr), Error); }

TEST(FunctionValue, CapturedStateLivesWithTheFunction) {
  auto node = std::make_shared<Node>();
  Value f(Function::make([node](std::span<const Value>) { return std::vector<Value>{node}; }));
  std::weak_ptr<Node> seen = node;
  // The captured copy is now the node's only owner.
  node.reset();
  ASSERT_FALSE(seen.expired());
  // The returned vector and the locked pointer are temporaries, gone after this line, so the
  // function is the sole owner again when it is dropped below.
  EXPECT_EQ(f.asFunction()->call({}).at(0).asObject(), seen.lock());
  f = Value();
  EXPECT_TRUE(seen.expired());
}

TEST(ObjectValue, RecordDumpNamesTheForms) {
  JsonOptions one;
  one.indent = 0;
  RecordType type("Holder", {"node", "step"});
  RecordRef r = Record::make(type);
  Runtime rt;
  rt.makeDataTable(*r);
  rt.initSet(*r, "node", Value(std::make_shared<Node>()));
  // A function has no name to show, so it is written only as a mark that one is there.
  rt.initSet(*r, "step",
             Value(Function::make([](std::span<const Value>) { return std::vector<Value>{}; })));
  EXPECT_EQ(toJson(Value(r), one), R"({"$type": "Holder","$build": "data",)"
                                   R"("node": {"$object": "node"},"step": {"$function": true}})");
}

}  // namespace
}  // namespace quorin::zero
