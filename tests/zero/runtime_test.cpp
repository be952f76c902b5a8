/*
 * Checks how records are built through Runtime: what an observer is told, which calls throw, and
 * how metaType sorts plain values. A record starts unmarked, is marked once as data or lite, and
 * in a data build then takes its fields through initSet in declared order. The tests drive these
 * steps by hand, on new records, because a mark stays with its record.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <quorin/error.hpp>
#include <quorin/zero/runtime.hpp>

namespace quorin::zero {
namespace {

using ::testing::HasSubstr;

// Record::make is not reported; the runtime's own calls are. Arguments run before the call that
// takes them, so makeLiteArray is logged ahead of the initLiteSet that stores its result.
TEST(Runtime, ObserverSeesEveryCallInOrder) {
  std::vector<std::string> calls;
  Runtime rt([&](const Call& c) {
    std::string s(opName(c.op));
    if (!c.field.empty()) s += " " + std::string(c.field);
    // Two levels can be empty here: whether the call has a key at all, and whether one was given.
    // Both must hold before **c.key is read.
    if (c.key && *c.key) s += " key=" + **c.key;
    calls.push_back(s);
  });
  RecordType t("T", {"a", "list"});
  RecordType e("E", {});
  RecordRef r = Record::make(t);
  rt.makeLiteTable(*r);
  rt.initLiteSet(*r, "a", "");
  RecordRef tmpl = Record::make(e);
  rt.makeDataTable(*tmpl);
  rt.initLiteSet(*r, "list", rt.makeLiteArray(Value(tmpl)));
  rt.newEnum("quorin.X", {"a"});
  const std::vector<std::string> want = {"makeLiteTable", "initLiteSet a",    "makeDataTable",
                                         "makeLiteArray", "initLiteSet list", "Enum.new"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(r->build(), Build::Lite);
  EXPECT_EQ(r->get("list").asArray()->key(), std::nullopt);
}

TEST(Runtime, ContractViolationsAreErrors) {
  Runtime rt;
  RecordType t("Pair", {"a", "b"});
  RecordType e("Elem", {});
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* message;
  };
  const Case cases[] = {
      {"mark twice",
       [&] {
         RecordRef r = Record::make(t);
         rt.makeDataTable(*r);
         rt.makeLiteTable(*r);
       },
       "`Pair` is already marked as a data-build record"},
      {"initSet on a lite record",
       [&] {
         RecordRef r = Record::make(t);
         rt.makeLiteTable(*r);
         rt.initSet(*r, "a", 0);
       },
       "initSet on lite-build record `Pair`, field `a`"},
      {"initSet before marking",
       [&] {
         RecordRef r = Record::make(t);
         rt.initSet(*r, "a", 0);
       },
       "initSet on unmarked-build record `Pair`"},
      {"out of order",
       [&] {
         RecordRef r = Record::make(t);
         rt.makeDataTable(*r);
         rt.initSet(*r, "b", 0);
       },
       "field `b` is not the next declared field (expected `a`)"},
      {"too many",
       [&] {
         RecordRef r = Record::make(t);
         rt.makeDataTable(*r);
         rt.initSet(*r, "a", 0);
         rt.initSet(*r, "b", 0);
         // Pair has two fields and both are set by now, so no field is left to be next and the
         // expected text names none.
         rt.initSet(*r, "b", 0);
       },
       "field `b` is not the next declared field"},
      {"nil default",
       [&] {
         RecordRef r = Record::make(t);
         rt.makeDataTable(*r);
         rt.initSet(*r, "a", Value());
       },
       "`Pair`, field `a`: a default must not be nil"},
      {"lite template",
       [&] {
         RecordRef r = Record::make(e);
         rt.makeLiteTable(*r);
         rt.makeLiteArray(Value(r));
       },
       "the element template `Elem` must be a data-build record, not lite"},
      {"boolean template", [&] { rt.makeDataArray(Value(true)); }, "not boolean"},
      {"mark a record made marked",
       [&] {
         // A record made with its mark counts as marked, so a second mark fails just as after
         // makeLiteTable.
         RecordRef r = Record::makeMarked(t, Build::Lite);
         rt.makeDataTable(*r);
       },
       "`Pair` is already marked as a lite-build record"},
      {"made marked with no build", [&] { Record::makeMarked(t, Build::Unmarked); },
       "`Pair` can be marked only as a data or lite record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      // Reached only when run() threw nothing. The failure is recorded and the loop goes on to the
      // next case.
      ADD_FAILURE() << "no error";
    } catch (const Error& err) {
      EXPECT_THAT(err.what(), HasSubstr(c.message));
    }
  }
}

TEST(Runtime, MetaTypeAnswersTheForm) {
  EXPECT_EQ(Runtime::metaType(Value(3)), Form::Number);
  EXPECT_EQ(Runtime::metaType(Value("x")), Form::Text);
  EXPECT_EQ(Runtime::metaType(Value()), Form::Nil);
  EXPECT_EQ(Runtime::TYPE.record, "record");
}

}  // namespace
}  // namespace quorin::zero
