/*
 * Builds records from schema descriptions through their makers and root constructors, and checks
 * the steps taken, the resulting trees and the errors raised. The fixture's runtime turns each
 * call it observes into a line of text, so those tests compare whole build sequences. Small
 * descriptions written inline show that an unresolved name passes reading and fails only when a
 * type that needs it is built. A recursive comparison then holds the build without an observer
 * against the step-by-step one, for both roots and the makers that have a record type. The last
 * tests pin sizes, names and defaults of the embedded description, so an edit to it may need
 * matching edits here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include <quorin/error.hpp>
#include <quorin/schema/internal/schema.hpp>
#include <quorin/zero/json.hpp>

namespace quorin::schema {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zero::Build;
using zero::Call;
using zero::Value;

// Short form of a value for a recorded line. Records and arrays are caught before toJson, so a
// line names a held record's type instead of printing its whole tree. Everything else is JSON, so
// the number 1 shows as `1` and a text keeps its quotes.
std::string show(const Value& v) {
  zero::JsonOptions o;
  o.indent = 0;
  if (auto* r = v.asRecord()) return std::string(r->typeName());
  if (v.asArray()) return "array";
  return zero::toJson(v, o);
}

// A schema over the embedded description whose runtime records every call.
class Recorded : public ::testing::Test {
 protected:
  // Must stay declared before `schema`: members are initialised in order of declaration, and
  // constructing the schema already calls the observer (for the enumerations), which appends here.
  std::vector<std::string> calls;
  Schema schema{readDescription(embeddedDescription(), kDescriptionFile),
                zero::Runtime([this](const Call& c) { calls.push_back(describe(c)); })};

  // The operation decides which members of the call are read: the record for a table, record,
  // field and value for an init, template and key for an array. Setting `kind` of an ItemInfo
  // gives `initSet ItemInfo.kind 1`.
  static std::string describe(const Call& c) {
    std::string s(zero::opName(c.op));
    switch (c.op) {
      case Call::Op::MakeDataTable:
      case Call::Op::MakeLiteTable:
        s += " " + std::string(c.record->typeName());
        break;
      case Call::Op::InitSet:
      case Call::Op::InitLiteSet:
        s += " " + std::string(c.record->typeName()) + "." + std::string(c.field) + " " +
             show(*c.value);
        break;
      case Call::Op::MakeDataArray:
      case Call::Op::MakeLiteArray:
        // For an array the value is its element template. `c.key` itself is dereferenced untested,
        // so it must point at something for both array operations; the test is on what it points
        // at, and an array without a key gets no ` key ` part.
        s += " " + show(*c.value) + (*c.key ? " key " + **c.key : "");
        break;
      case Call::Op::NewEnum:
        s += " " + std::string(c.enumName);
        break;
    }
    return s;
  }

  // Clears first, so the lines of loading and of earlier runs drop out. Returns a copy, which a
  // later run leaves alone; the record built is dropped at once.
  std::vector<std::string> run(const char* maker) {
    calls.clear();
    schema.run(maker);
    return calls;
  }
};

// No maker runs here: the lines are those recorded while the fixture constructed its schema.
TEST_F(Recorded, LoadingMakesTheEnumerationsAndNoRecord) {
  EXPECT_THAT(calls, ElementsAre("Enum.new quorin.ErrorCode", "Enum.new quorin.ServerState",
                                 "Enum.new quorin.SomState"));
}

// A type with no fields still gets its table mark, and nothing after it. The maker's prefix picks
// the build: `CST_` gives the lite mark, `SCT_` the data mark.
TEST_F(Recorded, NullIsMarkedWithNoField) {
  EXPECT_THAT(run("CST_Null"), ElementsAre("makeLiteTable Null"));
  EXPECT_THAT(run("SCT_Null"), ElementsAre("makeDataTable Null"));
}

TEST_F(Recorded, ItemInfoDeclaresItsFieldsInOrder) {
  EXPECT_THAT(run("SCT_ItemInfo"), ElementsAre("makeDataTable ItemInfo", "initSet ItemInfo.kind 1",
                                               "initSet ItemInfo.count 1", "initSet ItemInfo.id 0",
                                               "initSet ItemInfo.label 0"));
}

// The steps are depth first: the element template is built in full after `mcontent` is set and
// before `items` is, because the array is made from a finished template. The template's lines are
// the same in both sequences, since a lite holder also takes a data-build template.
TEST_F(Recorded, MailInfoKeysItemsByIdxOnlyInTheDataBuild) {
  const std::vector<std::string> itemInfox = {
      "makeDataTable ItemInfox", "initSet ItemInfox.kind 1",  "initSet ItemInfox.count 1",
      "initSet ItemInfox.id 0",  "initSet ItemInfox.label 0", "initSet ItemInfox.idx \"\""};
  std::vector<std::string> data = {"makeDataTable MailInfo",   "initSet MailInfo.rts 0",
                                   "initSet MailInfo.mtype 0", "initSet MailInfo.fts 0",
                                   "initSet MailInfo.id 0",    "initSet MailInfo.mcontent \"\""};
  std::vector<std::string> lite = {
      "makeLiteTable MailInfo",       "initLiteSet MailInfo.rts 0",
      "initLiteSet MailInfo.mtype 0", "initLiteSet MailInfo.fts 0",
      "initLiteSet MailInfo.id 0",    "initLiteSet MailInfo.mcontent \"\""};
  data.insert(data.end(), itemInfox.begin(), itemInfox.end());
  lite.insert(lite.end(), itemInfox.begin(), itemInfox.end());
  // With the template complete, the array is made around it, then stored in the holder, and only
  // then does the next field follow. The key `idx` appears in the data build alone.
  data.insert(data.end(), {"makeDataArray ItemInfox key idx", "initSet MailInfo.items array",
                           "initSet MailInfo.mtitle \"\""});
  lite.insert(lite.end(), {"makeLiteArray ItemInfox", "initLiteSet MailInfo.items array",
                           "initLiteSet MailInfo.mtitle \"\""});
  EXPECT_EQ(run("SCT_MailInfo"), data);
  EXPECT_EQ(run("CST_MailInfo"), lite);
}

// The key here is not the name of a field: Hid has the single field `hid`. Loading and building
// accept that and pass the key on as written, non-ASCII letters included.
TEST_F(Recorded, HidsKeepsItsKeyInTheDataBuildOnly) {
  EXPECT_THAT(run("SCT_Hids"),
              ElementsAre("makeDataTable Hids", "makeDataTable Hid", "initSet Hid.hid 0",
                          "makeDataArray Hid key 门客ID", "initSet Hids.hids array"));
  EXPECT_THAT(run("CST_Hids"),
              ElementsAre("makeLiteTable Hids", "makeDataTable Hid", "initSet Hid.hid 0",
                          "makeLiteArray Hid", "initLiteSet Hids.hids array"));
}

// The sequence is not listed whole. It is enough that the holder is marked lite, that the held
// type is marked as data, and that the same type never gets a lite mark.
TEST_F(Recorded, LiteHolderTakesDataBuildTemplates) {
  auto seq = run("CST_CS_PetRecovery");
  ASSERT_FALSE(seq.empty());
  EXPECT_EQ(seq.front(), "makeLiteTable CS_PetRecovery");
  EXPECT_THAT(seq, ::testing::Contains("makeDataTable CS_ParamPuid"));
  EXPECT_THAT(seq, ::testing::Not(::testing::Contains("makeLiteTable CS_ParamPuid")));
}

TEST_F(Recorded, SonInfoStartsStateAtTheFirstSomState) {
  zero::RecordRef data = schema.run("SCT_SonInfo");
  zero::RecordRef lite = schema.run("CST_SonInfo");
  auto a = data->get("state").asEnum();
  auto b = lite->get("state").asEnum();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->enumeration, b->enumeration) << "one enumeration object serves both builds";
  EXPECT_EQ(a->enumeration->name(), "quorin.SomState");
  // Enumeration positions count from 1, so index 1 is the first value.
  EXPECT_EQ(a->index, 1);
  EXPECT_EQ(a->name(), "tName");
  EXPECT_EQ(schema.findMaker("SCT_SomState")->enumeration,
            schema.findMaker("CST_SomState")->enumeration);
}

TEST(Constructor, UndeclaredTypeFailsWhenBuiltNamingTypeAndField) {
  // Without an observer and with one (the step-by-step build).
  for (bool observed : {false, true}) {
    Schema s(readDescription("type SC state 1\n  user SC_User\ntype CS request 0\n"
                             "type SC_User state 1\n  info Missing\n",
                             "t.schema"),
             observed ? zero::Runtime([](const Call&) {}) : zero::Runtime());
    // CS reaches no undeclared name, so it must build although SC cannot: a missing type stops
    // only the builds that need it.
    EXPECT_NO_THROW(s.module().cs.new_());
    try {
      s.module().sc.new_();
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("undeclared type `Missing`, referred to by field `info` of "
                                      "`SC_User` (t.schema:5)"));
    }
    EXPECT_THAT(s.unresolvedNames(), ElementsAre("Missing"));
    EXPECT_EQ(s.treeMarks(), std::nullopt) << "marks are unknown while a root is incomplete";
  }
}

// Position 2 cannot be held against the values of an enumeration that is not declared, so reading
// lets it through and the error comes from `new_()`.
TEST(Constructor, UndeclaredEnumerationFailsWhenBuiltNamingItAndTheField) {
  for (bool observed : {false, true}) {
    Schema s(readDescription("type SC state 2\n  n 1\n  state enum Nope 2\ntype CS request 0\n",
                             "e.schema"),
             observed ? zero::Runtime([](const Call&) {}) : zero::Runtime());
    try {
      s.module().sc.new_();
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr("undeclared enumeration `Nope`, referred to by field `state` "
                                      "of `SC` (e.schema:3)"));
    }
  }
}

// The name exists but is of the wrong kind, tried as a held record, as an array's element and as
// an enumeration. The description is read and the schema constructed without error; the build must
// say what the name really is, not call it undeclared.
TEST(Constructor, ANameOfTheOtherKindFailsWhenBuiltNamingWhatItIs) {
  struct Case {
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {"r E",
       "`E` is an enumeration, not a record type, referred to by field `r` of `SC` (k.schema:2)"},
      {"l [E]", "`E` is an enumeration, not a record type, referred to by field `l` of `SC`"},
      {"e enum CS 1",
       "`CS` is a record type, not an enumeration, referred to by field `e` of `SC`"},
  };
  for (const Case& c : cases)
    for (bool observed : {false, true}) {
      SCOPED_TRACE(std::string(c.field) + (observed ? ", observed" : ""));
      Schema s(readDescription("type SC state 1\n  " + std::string(c.field) +
                                   "\ntype CS request 0\nenum E \"q.E\" \"x\"\n",
                               "k.schema"),
               observed ? zero::Runtime([](const Call&) {}) : zero::Runtime());
      try {
        s.module().sc.new_();
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.message));
      }
    }
}

TEST(Constructor, ARecordOfAnotherSchemaIsRefusedAsSuch) {
  const char* text =
      "type SC state 2\n  user SC_User\n  list [SC_User]\ntype CS request 0\n"
      "type SC_User state 1\n  n 0\n";
  // The same text read twice gives two types that agree in name and fields. Writes must therefore
  // be judged by the type's identity, not its name, both for a record field and for an array
  // element.
  Schema a(readDescription(text, "t.schema")), b(readDescription(text, "t.schema"));
  zero::RecordRef sc = a.module().sc.new_();
  const Value other(b.run("SCT_SC_User"));
  try {
    sc->set("user", other);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("record `SC`, field `user`: cannot write a `SC_User` record of "
                                    "another schema (another type of that name) to a field of "
                                    "type `SC_User`"));
  }
  try {
    sc->get("list").asArray()->push(other);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("array of `SC_User`: cannot add a `SC_User` record of another "
                                    "schema (another type of that name)"));
  }
  // Its own schema's record is taken.
  EXPECT_NO_THROW(sc->set("user", Value(a.run("SCT_SC_User"))));
}

TEST(Constructor, ASchemaChecksADescriptionEditedAfterReading) {
  // Each edit of a description that was read makes one the reader refuses;
  // the schema refuses it too, with the reader's message, and builds nothing.
  const std::string text =
      "type SC state 1\n  n 0\ntype CS request 0\nenum E \"q.E\" \"x\" \"y\"\ntype A - 0\n";
  auto n = [](Description& d) -> Default& {
    return std::get<TypeDesc>(d.entries[0]).fields[0].value;
  };
  struct Case {
    const char* what;
    std::function<void(Description&)> edit;
    const char* message;
  };
  const Case cases[] = {
      {"a type that holds itself",
       [&](Description& d) {
         n(d).kind = Default::Kind::Record;
         n(d).typeName = "SC";
       },
       "t.schema:2: record cycle `SC` -> `SC` through `SC.n` (line 2)"},
      {"an enumeration position past its values",
       [&](Description& d) {
         n(d).kind = Default::Kind::Enum;
         n(d).typeName = "E";
         // E has the two values `x` and `y`, so 3 is the first position past the end.
         n(d).enumIndex = 3;
       },
       "t.schema:2: enumeration `E` has 2 values, no position 3"},
      {"a text over the bound",
       [&](Description& d) {
         n(d).kind = Default::Kind::Text;
         n(d).text.assign(kMaxTreeText + 1, 'x');
       },
       "t.schema:1: a record of type `SC` builds 16000001 bytes of text defaults"},
      {"a name declared twice",
       [](Description& d) { std::get<TypeDesc>(d.entries[3]).name = "CS"; },
       "t.schema:5: `CS` is declared twice (first on line 3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read anew for each case, so that one edit does not carry over into the next.
    Description d = readDescription(text, "t.schema");
    c.edit(d);
    try {
      Schema s(std::move(d));
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

TEST(Constructor, TypesMayBeDeclaredAfterTheirHolders) {
  Schema s(
      readDescription("type SC state 1\n  a Later\ntype CS request 0\n"
                      "type Later state 1\n  n 3\n",
                      "t.schema"));
  zero::RecordRef sc = s.module().sc.new_();
  EXPECT_EQ(sc->get("a").asRecord()->get("n"), Value(3));
}

// Compares two trees value by value and counts what the first one holds;
// every record and array of the first tree must be its own object.
struct TreeDiff {
  // Addresses of the records and arrays met in the first tree. They identify objects only while
  // that tree is alive, and this set and the counts add up, so each comparison needs a new
  // TreeDiff.
  std::unordered_set<const void*> seen;
  std::size_t records = 0, fields = 0, arrays = 0;

  // Returns the path and kind of the first difference, or an empty string when there is none. It
  // calls `value` for each field, which calls back here for a held record. A difference ends the
  // walk, so the counts cover the whole tree only when the result is empty.
  std::string record(const zero::Record& a, const zero::Record& b, const std::string& at) {
    if (!seen.insert(&a).second) return at + ": record shared within the tree";
    ++records;
    if (a.typeName() != b.typeName()) return at + ": type " + std::string(a.typeName());
    if (a.build() != b.build()) return at + ": build " + std::string(zero::buildName(a.build()));
    if (a.size() != b.size() || a.extraCount() != b.extraCount()) return at + ": field count";
    for (std::size_t i = 0; i < a.size(); ++i) {
      ++fields;
      const std::string field = at + "." + std::string(a.nameAt(i));
      if (a.nameAt(i) != b.nameAt(i)) return field + ": name";
      if (auto d = value(a.valueAt(i), b.valueAt(i), field); !d.empty()) return d;
    }
    return "";
  }

  std::string value(const Value& a, const Value& b, const std::string& at) {
    // Must come first: once the forms agree, a record, array or enumeration in `a` means the same
    // in `b`, and the unchecked dereferences of `b` below rely on that.
    if (a.form() != b.form()) return at + ": form " + std::string(zero::formName(a.form()));
    if (auto* r = a.asRecord()) return record(*r, *b.asRecord(), at);
    if (auto* x = a.asArray()) {
      const zero::Array& y = *b.asArray();
      if (!seen.insert(x).second) return at + ": array shared within the tree";
      ++arrays;
      if (x->key() != y.key()) return at + ": key";
      // A newly built array has no elements; what it carries is its template, which is compared
      // next and counts towards the totals when it is a record.
      if (x->size() != 0 || y.size() != 0) return at + ": elements";
      return value(x->elementTemplate(), y.elementTemplate(), at + "[template]");
    }
    if (auto e = a.asEnum()) {
      auto f = b.asEnum();
      // Compared by name and not by address, because the two trees come from different schemas,
      // each with its own enumeration objects.
      if (e->enumeration->name() != f->enumeration->name() || e->index != f->index)
        return at + ": enumeration value";
      return "";
    }
    return a == b ? "" : at + ": value " + show(a);
  }
};

TEST(Constructor, WithoutAnObserverBuildsTheTreeTheObservedStepsBuild) {
  // Still zero after the observed schema is constructed, since loading makes only enumerations and
  // those are not counted.
  std::size_t marks = 0, inits = 0, arrays = 0;
  Schema observed(readDescription(embeddedDescription(), kDescriptionFile),
                  zero::Runtime([&](const Call& c) {
                    switch (c.op) {
                      case Call::Op::MakeDataTable:
                      case Call::Op::MakeLiteTable:
                        ++marks;
                        break;
                      case Call::Op::InitSet:
                      case Call::Op::InitLiteSet:
                        ++inits;
                        break;
                      case Call::Op::MakeDataArray:
                      case Call::Op::MakeLiteArray:
                        ++arrays;
                        break;
                      case Call::Op::NewEnum:
                        break;
                    }
                  }));
  const Schema& plain = loadedSchema();
  // With an observer on this schema too, the test would compare the step-by-step build with
  // itself.
  ASSERT_FALSE(plain.runtime().observed());
  // Stops at the first tree that differs, so that one fault reports once.
  auto same = [&](const zero::RecordRef& fast, const zero::RecordRef& steps,
                  const std::string& what) {
    TreeDiff d;
    const std::string diff = d.record(*fast, *steps, what);
    EXPECT_EQ(diff, "");
    // The observer saw every step of the tree it was handed.
    EXPECT_EQ(marks, d.records) << what;
    EXPECT_EQ(inits, d.fields) << what;
    EXPECT_EQ(arrays, d.arrays) << what;
    const bool ok = diff.empty() && marks == d.records && inits == d.fields && arrays == d.arrays;
    // The next tree is counted from zero; both of its builds run before `same` is entered again.
    marks = inits = arrays = 0;
    return ok;
  };
  ASSERT_TRUE(same(plain.module().sc.new_(), observed.module().sc.new_(), "sc"));
  ASSERT_TRUE(same(plain.module().cs.new_(), observed.module().cs.new_(), "cs"));
  // Makers without a record type, such as those of enumerations, are skipped: `run` refuses them.
  for (const MakerEntry& m : plain.maker())
    if (m.type) {
      ASSERT_TRUE(same(plain.run(m.name), observed.run(m.name), m.name));
    }
}

TEST(Module, ExportsBuildFreshCompleteRoots) {
  const Module& m = quorin_data();
  zero::RecordRef sc = m.sc.new_();
  zero::RecordRef cs = m.cs.new_();
  EXPECT_EQ(sc->typeName(), "SC");
  EXPECT_EQ(sc->build(), Build::Data);
  EXPECT_EQ(cs->typeName(), "CS");
  EXPECT_EQ(cs->build(), Build::Lite);
  ASSERT_EQ(sc->size(), 223u);
  EXPECT_EQ(sc->nameAt(0), "fbZan");
  EXPECT_EQ(sc->nameAt(222), "cjobhuodong");
  ASSERT_EQ(cs->size(), 65u);
  EXPECT_EQ(cs->nameAt(0), "country");
  EXPECT_EQ(cs->nameAt(64), "story");
  EXPECT_EQ(m.metaType(Value(sc)), zero::Form::Record);
  EXPECT_EQ(&m.TYPE, &zero::Runtime::TYPE);
}

TEST(Module, RootFieldsSharingATypeAreDistinctRecords) {
  const Module& m = quorin_data();
  zero::RecordRef sc = m.sc.new_();
  zero::RecordRef cs = m.cs.new_();
  const std::vector<std::pair<std::vector<const char*>, const char*>> groups = {
      {{"fengLinWan", "doubleNinth", "dushilaba", "dushiyx"}, "SC_DoubleNinth"},
      {{"zqhuodong", "dsdzhuodong"}, "SC_zqhuodong"},
      {{"treasure", "newyear"}, "SC_NewYear"},
  };
  for (auto& [fields, type] : groups) {
    // Holds plain pointers into the tree of `sc`, which must outlive the loop. Each field's record
    // must be one not met before in its group.
    std::vector<zero::Record*> seen;
    for (const char* f : fields) {
      zero::Record* r = sc->get(f).asRecord();
      EXPECT_EQ(r->typeName(), type) << f;
      EXPECT_THAT(seen, ::testing::Not(::testing::Contains(r))) << f;
      seen.push_back(r);
    }
  }
  // Field and type names do not pair up here: `gqjhuodong` is not of type `SC_gqjhuodong`, which
  // belongs to `ldjgqhuodong`.
  EXPECT_EQ(sc->get("gqjhuodong").asRecord()->typeName(), "SC_gqjzhuodong");
  EXPECT_EQ(sc->get("ldjgqhuodong").asRecord()->typeName(), "SC_gqjhuodong");
  zero::Record* a = cs->get("kuayamen").asRecord();
  zero::Record* b = cs->get("xszkuayamen").asRecord();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->typeName(), "CS_Kuayamen");
  EXPECT_EQ(b->build(), Build::Lite);
}

TEST(Module, DefaultsOfCommonRecords) {
  const Schema& s = loadedSchema();
  zero::RecordRef user = s.run("SCT_UserInfo");
  // Counts only fields equal to the number 1 or 0; texts and held records fall in neither count.
  int ones = 0, zeros = 0;
  for (std::size_t i = 0; i < user->size(); ++i) {
    const Value& v = user->valueAt(i);
    if (v == Value(1)) ++ones;
    if (v == Value(0)) ++zeros;
  }
  EXPECT_EQ(ones, 5);
  EXPECT_EQ(zeros, 24);
  EXPECT_EQ(*user->get("name").asText(), "");
  zero::RecordRef server = s.run("SCT_Server");
  EXPECT_EQ(server->get("state"), Value(0));
  EXPECT_EQ(server->get("skin"), Value(1));
  // The default is a text of four letters, not a null value.
  EXPECT_EQ(*s.run("CST_CS_Mail")->get("delMails").asText(), "NULL");
  EXPECT_EQ(*s.run("CST_CS_Daily")->get("getinfo").asText(), "NULL");
  EXPECT_EQ(*s.run("CST_yzApiLog")->get("id").asText(), "");
  zero::RecordRef all = s.run("SCT_Shdallinfo");
  EXPECT_EQ(all->get("type"), Value(1));
  EXPECT_EQ(all->get("win"), Value(1));
  EXPECT_EQ(all->get("cd").asRecord()->typeName(), "CdLabel");
}

TEST(Module, ErrorsForUnknownConstructors) {
  const Schema& s = loadedSchema();
  EXPECT_THROW(s.run("SCT_NoSuchType"), Error);
  // This maker exists, and `findMaker` returns it, but it stands for an enumeration and so builds
  // no record. The next name fails because it lacks the `SCT_` or `CST_` prefix.
  EXPECT_THROW(s.run("SCT_SomState"), Error);
  EXPECT_THROW(s.run("ItemInfo"), Error);
}

}  // namespace
}  // namespace quorin::schema
