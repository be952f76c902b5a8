// The schema's stated figures, checked on built records and trees.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unordered_set>

#include <quorin/schema/internal/schema.hpp>

namespace quorin::schema {
namespace {

using zero::Build;
using zero::Form;
using zero::Record;
using zero::Value;

// Totals of one recursive walk over a record tree. An array's record template is walked as if it
// were one more child record, so it adds to the counts and to the depth.
struct TreeStats {
  // Each visited record adds to records and to one of lite or data, so lite + data equals records:
  // 1745 + 19 = 1764 in the request tree.
  int records = 0, lite = 0, data = 0, nulls = 0;
  // A record reached as an element template adds to templates, even below another template. One
  // reached through a field below a template adds to nestedInTemplates instead.
  int templates = 0, nestedInTemplates = 0;
  // scalars takes any field value that is neither a record nor an array, enumeration values
  // included. The plain template of an array is not a field and is not counted.
  int arrays = 0, scalars = 0, scalarsInTemplates = 0;
  int deepest = 0;         // records in the longest chain, root and templates counted
  std::uint64_t text = 0;  // bytes of texts and array keys
  // Addresses of the records and arrays met. They can be compared only while the walked trees are
  // alive, since a freed address may be handed out again.
  std::unordered_set<const void*> objects;

  // Counts r first, then goes through its fields. Once inTemplate is true it stays true for the
  // whole subtree, because nested calls pass it on unchanged.
  void walk(const Record& r, int depth, bool inTemplate) {
    ++records;
    objects.insert(&r);
    (r.build() == Build::Lite ? lite : data)++;
    if (r.typeName() == "Null") ++nulls;
    deepest = std::max(deepest, depth);
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Value& v = r.valueAt(i);
      if (auto* nested = v.asRecord()) {
        if (inTemplate) ++nestedInTemplates;
        walk(*nested, depth + 1, inTemplate);
      } else if (auto* a = v.asArray()) {
        ++arrays;
        objects.insert(a);
        if (a->key()) text += a->key()->size();
        // An array of plain values yields null here, so it counts in arrays but not in templates.
        if (auto* t = a->elementTemplate().asRecord()) {
          ++templates;
          walk(*t, depth + 1, true);
        }
      } else {
        ++scalars;
        if (inTemplate) ++scalarsInTemplates;
        if (auto t = v.asText()) text += t->size();
      }
    }
  }
};

// The root counts as depth 1 and as outside any template. It must not be null, as it is
// dereferenced at once.
TreeStats stats(const zero::RecordRef& root) {
  TreeStats s;
  s.walk(*root, 1, false);
  return s;
}

// The record figures fit together: 1 root, 1881 templates and 518 records nested in templates
// leave 1878 records nested outside them, 4278 in sum.
TEST(Figures, StateTree) {
  TreeStats s = stats(quorin_data().sc.new_());
  EXPECT_EQ(s.records, 4278);
  EXPECT_EQ(s.templates, 1881);
  EXPECT_EQ(s.nestedInTemplates, 518);
  // Two more arrays than templates, so two arrays have an element template that is not a record.
  EXPECT_EQ(s.arrays, 1883);
  EXPECT_EQ(s.scalars, 17870);
  EXPECT_EQ(s.scalarsInTemplates, 12055);
  EXPECT_EQ(s.deepest, 7);
  EXPECT_EQ(s.lite, 0);
  EXPECT_EQ(s.nulls, 0);
}

TEST(Figures, RequestTree) {
  TreeStats s = stats(quorin_data().cs.new_());
  EXPECT_EQ(s.records, 1764);
  EXPECT_EQ(s.lite, 1745);
  EXPECT_EQ(s.nulls, 490);
  EXPECT_EQ(s.data, 19);
  EXPECT_EQ(s.templates, 19);
  EXPECT_EQ(s.arrays, 19);
  EXPECT_EQ(s.scalars, 1439);
  EXPECT_EQ(s.scalarsInTemplates, 40);
  EXPECT_EQ(s.deepest, 4);
}

TEST(Figures, TextCountedIsWhatADataBuildHolds) {
  // Texts and array keys: the reader's count is the data build's; the lite
  // build's arrays carry no key.
  const Schema& s = loadedSchema();
  for (const char* root : {"SC", "CS"}) {
    SCOPED_TRACE(root);
    const TypeDesc& t = *s.findType(root);
    EXPECT_EQ(stats(s.construct(t, Build::Data)).text, t.tree.text);
    EXPECT_LE(stats(s.construct(t, Build::Lite)).text, t.tree.text);
  }
  EXPECT_EQ(s.findType("SC")->tree.text, 2333u);
  EXPECT_EQ(s.findType("CS")->tree.text, 267u);
}

// Spells out the chains behind the deepest figures. SC, zmhuodong, zhaomu, cfg, drop, the template
// of may and items make 7 records; CS, country, ChatCheck and id make 4. The raw pointers borrow
// from sc and cs, which must stay in scope.
TEST(Figures, DeepestChains) {
  zero::RecordRef sc = quorin_data().sc.new_();
  const Record* zm = sc->get("zmhuodong").asRecord()->get("zhaomu").asRecord();
  const Record* drop = zm->get("cfg").asRecord()->get("drop").asRecord();
  const Record* may = drop->get("may").asArray()->elementTemplate().asRecord();
  EXPECT_EQ(may->typeName(), "Szmdropm");
  ASSERT_NE(may->get("items").asRecord(), nullptr);
  EXPECT_EQ(may->get("items").asRecord()->typeName(), "ItemInfo");
  zero::RecordRef cs = quorin_data().cs.new_();
  const Record* chat = cs->get("country").asRecord()->get("ChatCheck").asRecord();
  EXPECT_EQ(chat->typeName(), "CxshdInfo");
  EXPECT_EQ(chat->get("id").asRecord()->typeName(), "Null");
}

TEST(Figures, TreesShareOnlyEnumerationValues) {
  for (auto root : {true, false}) {
    const Module& m = quorin_data();
    zero::RecordRef a = root ? m.sc.new_() : m.cs.new_();
    zero::RecordRef b = root ? m.sc.new_() : m.cs.new_();
    // Both trees are held by a and b during the comparison, so an equal address would mean a
    // shared object and not reused memory.
    TreeStats sa = stats(a), sb = stats(b);
    ASSERT_EQ(sa.objects.size(), sb.objects.size());
    for (const void* p : sa.objects) ASSERT_EQ(sb.objects.count(p), 0u);
  }
  zero::RecordRef a = quorin_data().sc.new_(), b = quorin_data().sc.new_();
  // walk() puts no enumeration value into objects, so the loop above says nothing about them. This
  // lambda fetches one from a tree, to be compared between two trees.
  auto sonState = [](const zero::RecordRef& sc) {
    // SonInfo is reached only as an array template in the state tree; find it.
    std::function<const Record*(const Record&)> find = [&](const Record& r) -> const Record* {
      if (r.typeName() == "SonInfo") return &r;
      for (std::size_t i = 0; i < r.size(); ++i) {
        const Value& v = r.valueAt(i);
        const Record* next = v.asRecord();
        // Falls back to the element template when the value is no record itself; following fields
        // alone would miss SonInfo.
        if (!next && v.asArray()) next = v.asArray()->elementTemplate().asRecord();
        if (next)
          if (auto* hit = find(*next)) return hit;
      }
      return nullptr;
    };
    const Record* son = find(*sc);
    // Without a SonInfo the result is nullopt, which the ASSERT_TRUE below reports before anything
    // is dereferenced.
    return son ? son->get("state").asEnum() : std::nullopt;
  };
  ASSERT_TRUE(sonState(a));
  EXPECT_EQ(sonState(a)->enumeration, sonState(b)->enumeration);
}

// Which constructors each export runs.
TEST(Figures, Reach) {
  // Sets of type names, so repeated construction of a type counts once: the state tree has 4278
  // records but 1287 names here.
  std::set<std::string> data, lite;
  // A Schema of its own, because its Runtime needs the callback that records the type of each
  // table made.
  Schema s(readDescription(embeddedDescription(), kDescriptionFile),
           zero::Runtime([&](const zero::Call& c) {
             if (c.op == zero::Call::Op::MakeDataTable) data.emplace(c.record->typeName());
             if (c.op == zero::Call::Op::MakeLiteTable) lite.emplace(c.record->typeName());
           }));
  s.module().sc.new_();
  EXPECT_EQ(data.size(), 1287u);
  EXPECT_TRUE(lite.empty());
  // Emptied so that the next figures cover the request export alone; lite was just checked to be
  // empty.
  data.clear();
  s.module().cs.new_();
  EXPECT_EQ(lite.size(), 473u);
  EXPECT_EQ(data.size(), 13u);
  EXPECT_TRUE(data.count("ItemInfo") && data.count("butler_xuan"));
  EXPECT_FALSE(lite.count("ItemInfo") || lite.count("butler_xuan"));
}

TEST(Figures, ConstructorTable) {
  const Schema& s = loadedSchema();
  const auto& maker = s.maker();
  // The table has two halves of 1786: data constructors first, then the lite ones in the same
  // positions, so entry i pairs with i + 1786. A wrong size must stop the test, as the lines below
  // index by these numbers.
  ASSERT_EQ(maker.size(), 2u * 1786);
  EXPECT_EQ(maker[0].name, "SCT_SC");
  EXPECT_EQ(maker[1].name, "SCT_CS");
  EXPECT_EQ(maker[1786].name, "CST_SC");
  EXPECT_EQ(maker[1787].name, "CST_CS");
  int types = 0, enums = 0;
  for (std::size_t i = 0; i < 1786; ++i) {
    EXPECT_EQ(maker[i].build, Build::Data);
    EXPECT_EQ(maker[i + 1786].build, Build::Lite);
    (maker[i].type ? types : enums)++;
  }
  // 1783 types and 3 enumerations make up the 1786 entries of a half.
  EXPECT_EQ(types, 1783);
  EXPECT_EQ(enums, 3);
  EXPECT_TRUE(s.unresolvedNames().empty());
}

// Field figures of every type, per build, read off freshly built records.
struct FieldFigures {
  // Each declaration falls under one form, so the other five add up to declarations: 3405 + 648 +
  // 2971 + 1149 + 1 = 8174 over all types.
  int declarations = 0, numbers = 0, texts = 0, nested = 0, arrays = 0, enums = 0;
  // recordTemplates and keyed are subsets of arrays, and one array can be in both.
  int recordTemplates = 0, keyed = 0, types = 0, maxFields = 0;
  std::map<std::int64_t, int> numberValues;
  std::map<std::string, int> textValues, keys;
  std::set<std::string> names;
};

// from and to bound a half-open range of type positions, counted over the TypeDesc entries with
// enumerations left out. The defaults take in every type.
FieldFigures figuresOf(Build build, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  const Schema& s = loadedSchema();
  FieldFigures f;
  std::size_t index = 0;
  for (auto& e : s.description().entries) {
    auto* t = std::get_if<TypeDesc>(&e);
    if (!t) continue;
    // The position advances before the range check, so skipped types still count towards it.
    std::size_t at = index++;
    if (at < from || at >= to) continue;
    ++f.types;
    zero::RecordRef r = s.construct(*t, build);
    EXPECT_EQ(r->build(), build);
    f.maxFields = std::max<int>(f.maxFields, static_cast<int>(r->size()));
    // Reads the record's own fields and does not descend; nested types get their turn as entries
    // of their own.
    for (std::size_t i = 0; i < r->size(); ++i) {
      ++f.declarations;
      f.names.emplace(r->nameAt(i));
      const Value& v = r->valueAt(i);
      switch (v.form()) {
        case Form::Number:
          ++f.numbers;
          ++f.numberValues[*v.asInteger()];
          break;
        case Form::Text:
          ++f.texts;
          ++f.textValues[std::string(*v.asText())];
          break;
        case Form::Record:
          ++f.nested;
          break;
        case Form::Array:
          ++f.arrays;
          if (v.asArray()->elementTemplate().asRecord()) ++f.recordTemplates;
          if (v.asArray()->key()) {
            ++f.keyed;
            ++f.keys[*v.asArray()->key()];
          }
          break;
        case Form::Enum:
          ++f.enums;
          break;
        // A form outside the five above fails the test and names the field, rather than silently
        // upsetting the sums.
        default:
          ADD_FAILURE() << t->name << "." << r->nameAt(i);
      }
    }
  }
  return f;
}

TEST(Figures, FieldsPerBuild) {
  for (Build b : {Build::Data, Build::Lite}) {
    SCOPED_TRACE(b == Build::Data ? "data" : "lite");
    FieldFigures f = figuresOf(b);
    EXPECT_EQ(f.types, 1783);
    EXPECT_EQ(f.declarations, 8174);
    EXPECT_EQ(f.names.size(), 3221u);
    EXPECT_EQ(f.maxFields, 748);
    EXPECT_EQ(f.numbers, 3405);
    EXPECT_EQ(f.texts, 648);
    EXPECT_EQ(f.nested, 2971);
    EXPECT_EQ(f.arrays, 1149);
    // 1147 record templates among 1149 arrays leave two arrays of plain values.
    EXPECT_EQ(f.recordTemplates, 1147);
    EXPECT_EQ(f.enums, 1);
    EXPECT_EQ(f.nested + f.recordTemplates + f.enums, 4119) << "references to a type";
    // The counts add up to the 3405 number fields; the text counts below add up to 648 in the same
    // way.
    const std::map<std::int64_t, int> numbers = {
        {0, 3194}, {1, 174},  {100, 11},  {3, 6}, {10, 5}, {2, 4}, {20, 2},
        {900, 2},  {1000, 2}, {10000, 2}, {4, 1}, {9, 1},  {22, 1}};
    EXPECT_EQ(f.numberValues, numbers);
    const std::map<std::string, int> texts = {{"", 582}, {"NULL", 58}, {"0", 7}, {"npc1", 1}};
    EXPECT_EQ(f.textValues, texts);
    if (b == Build::Data) {
      EXPECT_EQ(f.keyed, 717);
      // 715 + 1 + 1 = 717 keyed arrays, which leaves 432 of the 1149 without a key.
      const std::map<std::string, int> keys = {{"id", 715}, {"idx", 1}, {"门客ID", 1}};
      EXPECT_EQ(f.keys, keys);
    } else {
      EXPECT_EQ(f.keyed, 0) << "the lite build passes no key";
    }
  }
}

// Collects the forms each field name takes across the types. 230 names take more than one, so a
// field's form cannot be told from its name without the record's type.
TEST(Figures, FormBelongsToRecordAndField) {
  const Schema& s = loadedSchema();
  std::map<std::string, std::set<Form>> forms;
  int idNumber = 0, idText = 0, idNull = 0;
  for (auto& e : s.description().entries) {
    auto* t = std::get_if<TypeDesc>(&e);
    if (!t) continue;
    zero::RecordRef r = s.construct(*t, Build::Data);
    for (std::size_t i = 0; i < r->size(); ++i) {
      const Value& v = r->valueAt(i);
      forms[std::string(r->nameAt(i))].insert(v.form());
      if (r->nameAt(i) == "id") {
        if (v.form() == Form::Number) ++idNumber;
        if (v.form() == Form::Text) ++idText;
        if (v.asRecord() && v.asRecord()->typeName() == "Null") ++idNull;
      }
    }
  }
  int multi = 0;
  for (auto& [name, f] : forms) multi += f.size() > 1;
  EXPECT_EQ(multi, 230);
  EXPECT_EQ(idNumber, 496);
  EXPECT_EQ(idText, 8);
  EXPECT_EQ(idNull, 17);
}

// Compares the marks derived by treeMarks() with those written in the description. A type with no
// written mark is only counted. The five counts add up to the 1783 types.
TEST(Figures, TreeMarks) {
  const Schema& s = loadedSchema();
  auto marks = s.treeMarks();
  ASSERT_TRUE(marks);
  std::map<Tree, int> counts;
  for (auto& e : s.description().entries) {
    auto* t = std::get_if<TypeDesc>(&e);
    if (!t) continue;
    Tree derived = marks->at(t);
    ++counts[derived];
    if (t->listed) {
      EXPECT_EQ(*t->listed, derived) << t->name;
    }
  }
  EXPECT_EQ(counts[Tree::State], 1271);
  EXPECT_EQ(counts[Tree::Request], 459);
  EXPECT_EQ(counts[Tree::Both], 16);
  EXPECT_EQ(counts[Tree::RequestElement], 8);
  EXPECT_EQ(counts[Tree::Never], 29);
}

// The widest record, whose 748 fields split into 647 records, 85 empty texts and 16 "NULL" texts.
TEST(Figures, EventRequestRecord) {
  const Schema& s = loadedSchema();
  zero::RecordRef hd = s.run("CST_CS_huodong");
  ASSERT_EQ(hd->size(), 748u);
  int records = 0, empty = 0, null = 0;
  for (std::size_t i = 0; i < hd->size(); ++i) {
    const Value& v = hd->valueAt(i);
    if (v.asRecord()) ++records;
    if (v.asText() && v.asText()->empty()) ++empty;
    if (v.asText() && *v.asText() == "NULL") ++null;
  }
  EXPECT_EQ(records, 647);
  EXPECT_EQ(empty, 85);
  EXPECT_EQ(null, 16);
  // hd itself and its 647 direct records leave 296 records further down.
  EXPECT_EQ(stats(hd).records, 944);
  std::unordered_set<const void*> slots;
  for (std::size_t i = 0; i < hd->size(); ++i)
    if (auto* r = hd->valueAt(i).asRecord()) slots.insert(r);
  EXPECT_EQ(slots.size(), 647u) << "every slot gets its own instance";
}

// The late-feature section (state and request records) of the description.
TEST(Figures, LateFeatures) {
  const Schema& s = loadedSchema();
  const std::string_view text = embeddedDescription();
  const std::size_t start = text.find("# section: late features: state records");
  ASSERT_NE(start, std::string_view::npos);
  // Number of types declared ahead of the section, used as the start position for figuresOf().
  // Once no match is left, find() returns npos, which is not below start, and the loop ends.
  std::size_t before = 0;
  for (std::size_t p = text.find("\ntype ", 0); p < start; p = text.find("\ntype ", p + 1))
    ++before;
  // Serves as the exclusive end, so the range runs to the last type of the description.
  std::size_t typeCount = 0;
  for (auto& e : s.description().entries) typeCount += std::holds_alternative<TypeDesc>(e);
  FieldFigures f = figuresOf(Build::Lite, before, typeCount);
  EXPECT_EQ(f.types, 558);
  EXPECT_EQ(f.declarations, 2217);
  EXPECT_EQ(f.maxFields, 25);
  EXPECT_EQ(f.numbers, 950);
  EXPECT_EQ(f.texts, 151);
  EXPECT_EQ(f.nested, 688);
  EXPECT_EQ(f.arrays, 428);
  // Keys are counted on the data build, since lite arrays carry none.
  EXPECT_EQ(figuresOf(Build::Data, before, typeCount).keyed, 225);
  const std::map<std::int64_t, int> numbers = {{0, 895}, {1, 50},  {3, 1},    {4, 1},
                                               {10, 1},  {100, 1}, {10000, 1}};
  EXPECT_EQ(f.numberValues, numbers);
  const std::map<std::string, int> texts = {{"", 141}, {"NULL", 9}, {"0", 1}};
  EXPECT_EQ(f.textValues, texts);
  EXPECT_EQ(s.findType("CS_Courtyard")->fields.size(), 25u);
}

}  // namespace
}  // namespace quorin::schema
