/*
 * Builds small records, arrays, enums and tables by hand and compares the whole JSON text that
 * toJson gives for them. In most tests a RecordType names the fields, Record::make creates the
 * record and a Runtime marks and fills it before toJson renders it. Indent 0 keeps the expected
 * text on one line, so key order and spacing are checked too. The last test covers refusals:
 * nesting past the bound and an enum value of no enumeration both raise Error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <quorin/error.hpp>
#include <quorin/zero/json.hpp>
#include <quorin/zero/runtime.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value_json.hpp>

namespace quorin::zero {
namespace {

TEST(Json, RecordArrayAndEnumForms) {
  Runtime rt;
  RecordType item("Item", {"id", "name"});
  RecordType holder("Holder", {"items", "codes", "state"});
  Enum e("quorin.SomState", {"tName", "baby"});
  RecordRef tmpl = Record::make(item);
  // The kind of table chosen here shows up as "$build": makeDataTable gives "data" for the item,
  // makeLiteTable gives "lite" for the holder.
  rt.makeDataTable(*tmpl);
  rt.initSet(*tmpl, "id", 0);
  rt.initSet(*tmpl, "name", "a\"b\n");
  RecordRef h = Record::make(holder);
  rt.makeLiteTable(*h);
  rt.initLiteSet(*h, "items", rt.makeLiteArray(Value(tmpl)));
  rt.initLiteSet(*h, "codes", rt.makeDataArray(Value(""), "门客ID"));
  // Enum positions count from one: at(2) is "baby", the second name, and is written with index 2.
  rt.initLiteSet(*h, "state", e.at(2));
  // The appended element starts from the template's values. Setting its id to 4 leaves the
  // template at id 0, while the name, not set again, is the same in both.
  h->get("items").asArray()->append().asRecord()->set("id", 4);
  JsonOptions one;
  one.indent = 0;
  EXPECT_EQ(toJson(Value(h), one),
            R"({"$type": "Holder","$build": "lite","items": {"$array": {"key": null,"template": )"
            R"({"$type": "Item","$build": "data","id": 0,"name": "a\"b\n"},"elements": [)"
            R"({"$type": "Item","$build": "data","id": 4,"name": "a\"b\n"}]}},)"
            R"("codes": {"$array": {"key": "门客ID","template": "","elements": []}},)"
            R"("state": {"$enum": "quorin.SomState", "index": 2, "value": "baby"}})");
}

TEST(Json, SecretsAreMaskedUnlessAsked) {
  Runtime rt;
  RecordType login("Login", {"openid", "pwd", "pin"});
  RecordRef r = Record::make(login);
  rt.makeLiteTable(*r);
  rt.initLiteSet(*r, "openid", "");
  rt.initLiteSet(*r, "pwd", "");
  rt.initLiteSet(*r, "pin", 0);
  JsonOptions o;
  o.indent = 0;
  // The callback picks secrets by type name and field name together, so "openid" of the same
  // record stays readable.
  o.isSecret = [](std::string_view type, std::string_view field) {
    return type == "Login" && (field == "pwd" || field == "pin");
  };
  EXPECT_EQ(toJson(Value(r), o),
            R"({"$type": "Login","$build": "lite","openid": "","pwd": "","pin": 0})")
      << "empty secrets are shown as they are";
  r->set("openid", "u1");
  r->set("pwd", "hunter2");
  // A masked number turns into the text "***", so 1234 loses its JSON type along with its digits.
  // The value 0 above was written as it is.
  r->set("pin", 1234);
  EXPECT_EQ(toJson(Value(r), o),
            R"({"$type": "Login","$build": "lite","openid": "u1","pwd": "***","pin": "***"})");
  // isSecret is still set here, so this shows that showSecrets overrides it.
  o.showSecrets = true;
  EXPECT_NE(toJson(Value(r), o).find("hunter2"), std::string::npos);
}

TEST(Json, ExtrasAndTablesInsideRecords) {
  TableRef r = Table::make();
  r->set("ok", true);
  r->set("v", 1.5);
  // With no declared fields, whatever the record holds goes in through setExtra and comes out
  // under "$extra".
  RecordType t("T", {});
  RecordRef typed = Record::make(t);
  Runtime().makeDataTable(*typed);
  typed->setExtra("skinVO", Value(r));
  JsonOptions o;
  o.indent = 0;
  // A table inside a record is written on one line, by the value rules.
  EXPECT_EQ(toJson(Value(typed), o),
            R"({"$type": "T","$build": "data","$extra": {"skinVO": {"ok":true,"v":1.5}}})");
}

TEST(Json, TextsThatAreNotUtf8AreTheirBytes) {
  TableRef r = Table::make();
  r->set("t", std::string("a\xff"));
  // A key cannot become an object as a value can, so its bytes go into the key's own text: "\xfe"
  // is written as "$bytes:fe", while the value "a\xff" becomes {"$bytes":"61ff"}.
  r->set(std::string("\xfe"), 1);
  RecordType t("T", {});
  RecordRef typed = Record::make(t);
  Runtime().makeDataTable(*typed);
  // C0 80 is an overlong form of the zero character, which UTF-8 forbids although both bytes look
  // like a lead byte and its continuation.
  typed->setExtra("raw", Value(std::string("\xc0\x80")));
  typed->setExtra("table", Value(r));
  typed->setExtra("ok", Value("称号"));
  JsonOptions o;
  o.indent = 0;
  EXPECT_EQ(toJson(Value(typed), o),
            R"({"$type": "T","$build": "data","$extra": {"raw": {"$bytes": "c080"},)"
            R"("table": {"t":{"$bytes":"61ff"},"$bytes:fe":1},"ok": "称号"}})");
  // Names of a hand-made type and of its fields and extras as their bytes.
  RecordType raw("T\xff", {"f\xfe"});
  // "T" is 54 and "f" is 66 in hex, so the type name reads 54ff as a value and the field name 66fe
  // as a key.
  RecordRef named = Record::make(raw);
  Runtime rt;
  rt.makeDataTable(*named);
  rt.initSet(*named, "f\xfe", 1);
  named->setExtra("\xfd", 2);
  const std::string text = toJson(Value(named), o);
  EXPECT_EQ(text, R"({"$type": {"$bytes": "54ff"},"$build": "data","$bytes:66fe": 1,)"
                  R"("$extra": {"$bytes:fd": 2}})");
  // An independent parser confirms that none of the raw bytes reached the text, which would make
  // it invalid JSON.
  EXPECT_TRUE(nlohmann::json::accept(text));
}

}  // namespace
TEST(Json, NestingPastTheBoundAndEnumValuesOfNoEnumerationAreRefused) {
  RecordType node("Node", {});
  JsonOptions one;
  one.indent = 0;
  // A record holding itself, and a chain of records through extras past the bound.
  RecordRef self = Record::make(node);
  self->setExtra("next", Value(self));
  RecordRef head = Record::make(node);
  RecordRef at = head;
  // The head and kMaxNesting further records make a chain one record longer than kMaxNesting.
  for (int i = 0; i < kMaxNesting; ++i) {
    RecordRef next = Record::make(node);
    at->setExtra("next", Value(next));
    at = next;
  }
  for (const RecordRef& r : {self, head})
    EXPECT_THROW(
        {
          try {
            (void)toJson(Value(r), one);
          } catch (const Error& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("deeper than 1000 levels"));
            // Rethrown so that EXPECT_THROW still sees the Error after its message has been
            // checked.
            throw;
          }
        },
        Error);
  self->setExtra("next", Value());  // lets go of the loop
  // A chain within the bound is written whole.
  RecordRef shorter = Record::make(node);
  // Neither record was passed to a Runtime, hence "unmarked" for both.
  shorter->setExtra("next", Value(Record::make(node)));
  EXPECT_EQ(
      toJson(Value(shorter), one),
      R"({"$type": "Node","$build": "unmarked","$extra": {"next": {"$type": "Node","$build": "unmarked"}}})");

  // A default EnumValue belongs to no enumeration, so there is no name to write; both writers must
  // refuse it instead of giving some text.
  EXPECT_THROW((void)toJson(Value(EnumValue{})), Error);
  EXPECT_THROW((void)writeJsonValue(Value(EnumValue{})), Error);
}

}  // namespace quorin::zero
