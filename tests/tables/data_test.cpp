// The data files of the four table sets: every file loads, and the rows that
// the game relies on are where they should be.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <quorin/tables/table_store.hpp>
#include <string>
#include <vector>

#include "skin_dir.hpp"

namespace quorin::tables {
namespace {

// Pins down the shipped JSON table files by comparing fixed row counts, positions and field values
// with what the table library returns. The tests take their tables from one lazily built store,
// shared by the whole test program, so a table loaded by one test can be served again to another.
// Only the test of whole sets uses its own loader, to read the files afresh. Lookups yield an
// optional: its absence is itself checked in many places, and elsewhere it is dereferenced at
// once, so those rows and fields must exist.
const TableStore& store() {
  static const TableStore s(testing::skinDir());
  return s;
}

// Reports a missing table with its set and name but does not stop the test. The pointer is then
// still null and callers dereference it at once, so ask only for tables that the set has. The
// caller's shared pointer keeps the table alive while its rows and values are read.
std::shared_ptr<const Table> table(std::string_view set, std::string_view name) {
  auto t = store().load(set, name);
  EXPECT_TRUE(t) << set << "/" << name;
  return t;
}

// An element that is not a whole number becomes -1 instead of being dropped, so the result keeps
// the list's length and order and a comparison with ElementsAre shows which place is wrong.
std::vector<std::int64_t> wholes(const Value& list) {
  std::vector<std::int64_t> out;
  for (Value v : list.elements()) out.push_back(v.whole().value_or(-1));
  return out;
}

// The name lists are compared whole and in order with what the store finds, so adding, removing or
// renaming a data file means editing them. The order is by bytes, which is why testLanguage10
// stands before testLanguage2.
TEST(TableData, EverySetLoadsEveryTable) {
  const std::vector<std::string> autoNames = {"achievement",
                                              "beast",
                                              "boite",
                                              "boss",
                                              "cabinet",
                                              "capital",
                                              "child",
                                              "citySkin",
                                              "coreLanguage",
                                              "country",
                                              "courtYardClutter",
                                              "courtYardExchange",
                                              "courtYardFood",
                                              "courtYardFunc",
                                              "courtYardHarvest",
                                              "courtYardHunt",
                                              "courtYardItem",
                                              "courtYardKitchenLevel",
                                              "courtYardLandBlock",
                                              "courtYardLevel",
                                              "courtYardShop",
                                              "dailyTask",
                                              "dress",
                                              "enclosure",
                                              "feast",
                                              "fishPonds",
                                              "government",
                                              "guide",
                                              "guidesay",
                                              "help",
                                              "hero",
                                              "homeSkin",
                                              "hunt",
                                              "iconOpen",
                                              "imperialCollege",
                                              "item",
                                              "look",
                                              "mainTask",
                                              "mine",
                                              "palace",
                                              "player",
                                              "pve",
                                              "qiandao",
                                              "rebel",
                                              "school",
                                              "silkroad",
                                              "story",
                                              "storyCase",
                                              "taofa",
                                              "testLanguage",
                                              "testLanguage10",
                                              "testLanguage2",
                                              "testLanguage3",
                                              "testLanguage4",
                                              "testLanguage5",
                                              "testLanguage7",
                                              "testLanguage8",
                                              "testLanguage9",
                                              "tomb",
                                              "union",
                                              "userChatFrame",
                                              "userFrame",
                                              "userHead",
                                              "vip",
                                              "wife",
                                              "yamen",
                                              "zw"};
  const std::vector<std::string> checkNames = {
      "achievement",     "boss",     "child", "coreLanguage", "dailyTask", "feast", "government",
      "guide",           "guidesay", "help",  "hero",         "homeSkin",  "hunt",  "iconOpen",
      "imperialCollege", "item",     "look",  "mainTask",     "player",    "pve",   "qiandao",
      "school",          "silkroad", "story", "taofa",        "union",     "vip",   "wife",
      "yamen",           "zw"};
  const std::vector<std::string> smallSet = {"government", "hero", "pve"};
  // Each set points to its list of names, which lets auto2 and check/auto2 share one. The lists
  // must outlive this array.
  const std::pair<std::string_view, const std::vector<std::string>*> sets[] = {
      {"auto", &autoNames},
      {"check/auto", &checkNames},
      {"auto2", &smallSet},
      {"check/auto2", &smallSet}};
  TableLoader loader;  // outside the store's cache: every file is read here
  for (const auto& [set, names] : sets) {
    SCOPED_TRACE(std::string(set));
    EXPECT_EQ(store().tableNames(set), *names);
    for (const std::string& name : store().tableNames(set)) {
      // A set name may itself hold a slash: "check/auto" and "wife" give check/auto/wife.json
      // below the skin directory. A file that throws is reported by its path and the loop goes on,
      // so one run shows every bad file.
      const auto file = testing::skinDir() / std::string(set) / (name + ".json");
      EXPECT_NO_THROW(loader.loadFile(file)) << file;
    }
  }
  // A table without given sheets loads as a table without sheets.
  EXPECT_TRUE(table("auto", "beast")->sheets().empty());
  EXPECT_TRUE(table("check/auto", "wife")->sheets().empty());
}

// The achieve sheet holds several rows per id, one for each tier, with rid counting the tiers from
// 1. A lookup by id gives the last of them: category 1 fills positions 0 to 29, so id 1 is at 29
// and position 30 starts category 2.
TEST(TableData, AchievementTiersFollowTheirCounts) {
  auto a = table("auto", "achievement");
  auto c = table("check/auto", "achievement");
  // "id_1" gives the last tier of category 1, not its first row.
  Row last1 = *a->rowById("achieve", 1);
  EXPECT_EQ(last1.position(), 29u);
  EXPECT_EQ(last1.whole("rid"), 30);
  Row first2 = *a->sheet("achieve")->at(30);
  EXPECT_EQ(first2.whole("id"), 2);
  EXPECT_EQ(first2.whole("rid"), 1);
  EXPECT_EQ(a->sheet("achieve")->size(), 1237u);
  EXPECT_EQ(c->sheet("achieve")->size(), 1206u);

  // Counts the tiers of a category as the distance between its last row and the last row of the
  // category before. It relies on the categories standing in order, and id - 1 must exist too, so
  // it cannot be used for category 1. For category 10 of the auto set it gives 14, which is also
  // the rid of that last row.
  auto tiers = [](const Table& t, std::int64_t id) {
    return t.rowById("achieve", id)->position() - t.rowById("achieve", id - 1)->position();
  };
  EXPECT_EQ(tiers(*a, 10), 14u);
  EXPECT_EQ(tiers(*c, 10), 11u);
  EXPECT_EQ(a->rowById("achieve", 10)->whole("rid"), 14);
  EXPECT_EQ(c->rowById("achieve", 14)->position(), 699u);

  // What follows holds for both sets, although their numbers of rows differ.
  for (const Table* t : {a.get(), c.get()}) {
    Sheet achieve = *t->sheet("achieve");
    Row first = *achieve.at(0);
    EXPECT_EQ(first.whole("need"), 1);
    Value rwd = *first.field("rwd");
    // Fatal on a wrong size, because the next lines dereference the second element.
    ASSERT_EQ(rwd.size(), 2u);
    EXPECT_EQ(rwd.at(1)->field("itemid")->whole(), 66);
    EXPECT_EQ(rwd.at(1)->field("kind")->whole(), 1);
    Row last = *achieve.at(static_cast<std::int64_t>(achieve.size()) - 1);
    EXPECT_EQ(last.whole("id"), 23);
    EXPECT_EQ(last.whole("rid"), 100);
    EXPECT_EQ(last.whole("need"), 13460);
    // The last category's lookup must land on the last row of the sheet, as the index points to
    // the final tier.
    EXPECT_EQ(t->rowById("achieve", 23)->position(), last.position());
    // Tiers stand in ascending order, one category after the other.
    std::int64_t id = 1, rid = 0;
    for (Row r : achieve.rows()) {
      // A change of id may only step to the next category, and it restarts the tier count. Going
      // from (1, 30) to (2, 1) sets id to 2 and rid to 0, and the check below then raises rid to
      // 1. A skipped category fails, since id goes up by just one.
      if (r.whole("id") != id) ++id, rid = 0;
      ASSERT_EQ(r.whole("id"), id);
      ASSERT_EQ(r.whole("rid"), ++rid);
    }
    EXPECT_EQ(t->rowById("achieveName", 13)->position(), 12u);
    EXPECT_TRUE(t->rowById("achieveName", 13)->text("title2"));
    EXPECT_EQ(t->rowById("achieveName", 12)->field("title2"), std::nullopt);
    for (Row r : t->sheet("achieveName")->rows()) {  // category 13 alone has a second name
      EXPECT_EQ(r.field("title2").has_value(), r.whole("id") == 13) << *r.whole("id");
    }
    // A search by a field that nearly every row lacks passes over those rows and yields nothing
    // when no text matches.
    EXPECT_EQ(t->findRow("achieveName", "title2", "x"), std::nullopt);
  }
  // The escapes give the UTF-8 bytes of the text, so the comparison does not depend on how this
  // source file is encoded.
  EXPECT_EQ(a->rowById("achieveName", 10)->text("title"), "VIP\xE7\xAD\x89\xE7\xBA\xA7");
}

TEST(TableData, DressRowsByDressId) {
  auto d = table("auto", "dress");
  Row wife612 = *d->rowById("wifeDress", 612);  // no index: found through the row ids
  EXPECT_EQ(wife612.position(), 49u);
  EXPECT_EQ(wife612.whole("hsid"), 612);
  EXPECT_EQ(wife612.whole("step"), 4);
  EXPECT_EQ(wife612.field("skill")->at(0)->field("id")->whole(), 1131);
  Row wife1 = *d->rowById("wifeDress", 1);
  EXPECT_EQ(wife1.whole("step"), 1);
  // Kind::Empty is a field that is present but holds nothing, and it has size 0. It differs from a
  // missing field, which comes back as nullopt.
  EXPECT_EQ(wife1.field("skill")->kind(), Kind::Empty);
  Value consume = *wife1.field("consume");
  EXPECT_EQ(consume.kind(), Kind::Empty);
  EXPECT_EQ(consume.size(), 0u);

  // The ids have gaps, so a position cannot be worked out from an id: 16 is at 7, 8 does not
  // exist, and 612 is at 61, the last of the 62 positions.
  EXPECT_EQ(d->rowById("servantDress", 612)->position(), 61u);
  EXPECT_EQ(d->rowById("servantDress", 16)->position(), 7u);
  EXPECT_EQ(d->rowById("servantDress", 8), std::nullopt);
  EXPECT_EQ(d->sheet("servantDress_index")->size(), 62u);

  Row last = *d->rowById("collection", 111);
  EXPECT_EQ(last.position(), 9u);
  EXPECT_THAT(wholes(*last.field("whids")), ::testing::ElementsAre(611, 612));
  EXPECT_EQ(last.field("csd_id")->kind(), Kind::Empty);
  EXPECT_THAT(wholes(*d->rowById("collection", 2)->field("csd_id")), ::testing::ElementsAre(2));

  // The check set has no dress table; only the fallback finds one.
  EXPECT_EQ(store().load("check/auto", "dress"), nullptr);
  // Comparing shared pointers compares addresses, so the fallback must hand out the very table
  // object that the auto set's load returned, not a second copy of equal content.
  EXPECT_EQ(store().resolve("check/auto", "dress"), d);
}

// The auto sets have eight nobility ranks and the check sets seven. The highest rank has no need
// list in either, so rank 7 has one in the former and none in the latter.
TEST(TableData, HeroRanksAndSkills) {
  for (std::string_view set : {"auto", "auto2"}) {
    auto h = table(set, "hero");
    EXPECT_EQ(h->sheet("nobility")->size(), 8u);
    EXPECT_THAT(wholes(*h->rowById("nobility", 7)->field("need")),
                ::testing::ElementsAre(605, 606, 607));
    EXPECT_EQ(h->rowById("nobility", 7)->whole("zzexp"), 1400);
    EXPECT_EQ(h->rowById("nobility", 8)->whole("zzexp"), 1600);
    EXPECT_EQ(h->rowById("nobility", 8)->field("need"), std::nullopt);
    EXPECT_EQ(h->sheet("epSkill")->size(), 289u);
    // Position 288 is the last of the 289 rows; the search by sid further down must arrive at the
    // same row.
    EXPECT_EQ(h->sheet("epSkill")->at(288)->whole("sid"), 1710);
  }
  for (std::string_view set : {"check/auto", "check/auto2"}) {
    auto h = table(set, "hero");
    EXPECT_EQ(h->sheet("nobility")->size(), 7u);
    Row top = *h->rowById("nobility", 7);
    EXPECT_EQ(top.field("need"), std::nullopt);
    EXPECT_EQ(top.field("zzexp"), std::nullopt);
    EXPECT_EQ(h->rowById("nobility", 8), std::nullopt);
    Row pk = *h->rowById("pkSkill", 10);
    // The last hex escape ends at the parenthesis, which is no hex digit. A digit or a letter from
    // a to f there would be read as part of the escape.
    EXPECT_EQ(pk.text("condition"), "\xE5\xB7\xBE\xE5\xB9\x97\xE4\xBB\xA4(%d/2)");
    EXPECT_EQ(pk.field("upItem")->at(0)->field("count")->whole(), 2);
    EXPECT_EQ(h->rowById("pkSkill", 1)->field("upItem")->kind(), Kind::Empty);
  }
  // epSkill rows are keyed by sid and have no id.
  auto h = table("auto", "hero");
  EXPECT_EQ(h->sheet("epSkill")->at(0)->field("id"), std::nullopt);
  // A lookup by id yields nothing on rows without an id, even for a small number such as 1, so
  // these rows have to be searched by their own key field.
  EXPECT_EQ(h->rowById("epSkill", 1), std::nullopt);
  EXPECT_EQ(h->findRow("epSkill", "sid", 1710)->position(), 288u);
}

// An index sheet maps ids to positions, and its size counts its keys, not the highest id. With 68
// and 69 absent, id 70 gives 67 and not 69, and id 88 gives 75, the last of 76 positions.
TEST(TableData, ItemIndexesAreSparse) {
  auto a = table("auto", "item");
  Sheet enumIndex = *a->sheet("enumItem_index");
  EXPECT_EQ(enumIndex.size(), 76u);
  EXPECT_EQ(enumIndex.position(68), std::nullopt);
  EXPECT_EQ(enumIndex.position(69), std::nullopt);
  EXPECT_EQ(enumIndex.position(70), 67);
  EXPECT_EQ(enumIndex.position(88), 75);
  EXPECT_EQ(a->sheet("item_index")->position(2019), 609);
  // The item rows themselves are not part of the data: lookups yield nothing.
  EXPECT_EQ(a->rowById("item", 2019), std::nullopt);

  auto c = table("check/auto", "item");
  EXPECT_EQ(c->sheet("item_index")->position(11), 5);
  EXPECT_EQ(c->sheet("enumItem_index")->size(), 41u);

  Row group = *a->rowById("group", 1);
  Value need = *group.field("need");
  ASSERT_EQ(need.size(), 2u);
  EXPECT_EQ(need.at(1)->field("id")->whole(), 1);
  EXPECT_EQ(need.at(1)->field("count")->whole(), 240);
  EXPECT_EQ(a->rowById("group", 108)->position(), 40u);
  EXPECT_EQ(c->rowById("group", 25)->whole("itemid"), 131);
}

// Both sets must give the same answers here. The ids checked stand at position id - 1, as 104 at
// 103 and 515 at 514, and 516 is past the end.
TEST(TableData, MainTasks) {
  for (std::string_view set : {"auto", "check/auto"}) {
    SCOPED_TRACE(std::string(set));
    auto m = table(set, "mainTask");
    EXPECT_EQ(m->sheets().size(), 2u);
    EXPECT_EQ(m->rowById("mainTask", 104)->position(), 103u);
    Row last = *m->rowById("mainTask", 515);
    EXPECT_EQ(last.position(), 514u);
    EXPECT_EQ(m->rowById("mainTask", 516), std::nullopt);
    Value rwd = *last.field("rwd")->at(0);
    EXPECT_EQ(rwd.field("count")->whole(), 5000000);
    // A reward entry may leave out its kind, so code that reads one has to allow for nullopt.
    EXPECT_EQ(rwd.field("kind"), std::nullopt);
    EXPECT_EQ(last.field("jumpTo")->field("val")->text(), "game.trade.TradeCommand.showTradeView");
    EXPECT_THAT(wholes(*m->rowById("mainTask", 4)->field("set")), ::testing::ElementsAre(1, 10));
    EXPECT_THAT(wholes(*m->rowById("mainTask", 1)->field("set")), ::testing::ElementsAre(3));
    EXPECT_EQ(m->rowById("mainTask", 1)->field("jumpTo")->field("type")->text(), "view");
  }
}

TEST(TableData, Stages) {
  // The expected values that differ between sets. They are 64-bit because an army such as
  // 180943752000 does not fit in 32 bits. The initializers below depend on the order of the
  // fields.
  struct SetStages {
    std::string_view set;
    std::int64_t stages, bigStages, army, ep1, hp;
  };
  for (const SetStages& s :
       {SetStages{"auto", 10000, 250, 180943752000, 19541925216, 17637100000},
        SetStages{"check/auto", 10000, 250, 180943752000, 19541925216, 17637100000},
        SetStages{"auto2", 8000, 200, 174687810000, 17196533314, 15570000000},
        SetStages{"check/auto2", 8000, 200, 174687810000, 17196533314, 15570000000}}) {
    SCOPED_TRACE(std::string(s.set));
    auto p = table(s.set, "pve");
    EXPECT_EQ(p->sheet("smallPve")->size(), static_cast<std::size_t>(s.stages));
    Row last = *p->rowById("smallPve", s.stages);
    EXPECT_EQ(last.position(), static_cast<std::size_t>(s.stages - 1));
    EXPECT_EQ(last.whole("sindex"), 8);
    // The last row closes its groups: 10000 stages give mmap 1250 and bmap 250, and 8000 give 1000
    // and 200.
    EXPECT_EQ(last.whole("mmap"), s.stages / 8);
    EXPECT_EQ(last.whole("bmap"), s.bigStages);
    EXPECT_EQ(last.whole("army"), s.army);
    EXPECT_EQ(last.whole("ep1"), s.ep1);
    EXPECT_EQ(p->rowById("smallPve", s.stages + 1), std::nullopt);
    EXPECT_EQ(p->rowById("bigPve", s.bigStages + 1), std::nullopt);

    Row s41 = *p->rowById("smallPve", 41);
    EXPECT_EQ(s41.whole("bmap"), 2);
    EXPECT_EQ(s41.whole("mmap"), 6);
    EXPECT_EQ(s41.whole("sindex"), 1);
    // Checks the grouping on every row: eight stages to an mmap and forty to a bmap, all counted
    // from 1. Taking 1 off before dividing keeps stage 8 in the first group. Stage 41 gives 40 % 8
    // + 1 = 1, 40 / 8 + 1 = 6 and 40 / 40 + 1 = 2, as the row read above has them.
    for (Row r : p->sheet("smallPve")->rows()) {
      const std::int64_t n = *r.whole("id");
      ASSERT_EQ(r.whole("sindex"), (n - 1) % 8 + 1) << n;
      ASSERT_EQ(r.whole("mmap"), (n - 1) / 8 + 1) << n;
      ASSERT_EQ(r.whole("bmap"), (n - 1) / 40 + 1) << n;
    }

    Row s4 = *p->rowById("smallPve", 4);
    EXPECT_EQ(s4.whole("army"), 824);
    EXPECT_EQ(s4.text("action"), "npc4");
    // A reward may carry a formula as text in its type field and then has no count. Only the text
    // is compared here; nothing evaluates it. The next reward of the same row has a plain count.
    Value formula = *s4.field("rwd")->at(0);
    EXPECT_EQ(formula.field("count"), std::nullopt);
    EXPECT_EQ(formula.field("type")->text(), "$e2*0.12497+1000");
    EXPECT_EQ(s4.field("rwd")->at(1)->field("count")->whole(), 5);

    Row lastBig = *p->rowById("bigPve", s.bigStages);
    EXPECT_EQ(lastBig.whole("hp"), s.hp);
    // The story id is optional: the first big stage has one and the last has none.
    EXPECT_EQ(lastBig.field("bossStoryId"), std::nullopt);
    EXPECT_EQ(p->rowById("bigPve", 1)->whole("bossStoryId"), 1000);
    EXPECT_EQ(p->rowById("bigPve", 1)->whole("hp"), 15000);
  }
}

// Ids do not rise through the sheet, and the two sets order them differently: 812 is at 939 in
// auto but at 811 in the check set. Within a run they can be consecutive: 660 at 787 and 812 at
// 939 are both 152 apart. The last ids checked in each set stand on its final row, 1489 of 1490
// and 1149 of 1150.
TEST(TableData, StoryLinesStandInRuns) {
  auto a = table("auto", "story");
  auto c = table("check/auto", "story");
  EXPECT_EQ(a->sheet("story")->size(), 1490u);
  EXPECT_EQ(c->sheet("story")->size(), 1150u);
  EXPECT_EQ(a->sheet("story")->at(0)->whole("id"), 9001);
  EXPECT_EQ(a->rowById("story", 9511)->position(), 479u);
  // A real number with a whole value finds the same row as the whole number.
  EXPECT_EQ(a->rowById("story", 9511.0)->position(), 479u);
  EXPECT_EQ(a->rowById("story", 812)->position(), 939u);
  EXPECT_EQ(c->rowById("story", 812)->position(), 811u);
  EXPECT_EQ(a->rowById("story", 660)->position(), 787u);
  EXPECT_EQ(a->rowById("story", 101099)->position(), 1276u);
  EXPECT_EQ(a->rowById("story", 30048)->position(), 1489u);
  EXPECT_EQ(c->rowById("story", 101097)->position(), 1063u);
  EXPECT_EQ(c->rowById("story", 200004)->position(), 1149u);
  Row lastCheck = *c->rowById("story", 200004);
  EXPECT_EQ(lastCheck.field("test2"), std::nullopt);
  // 0.1 has no exact binary form, so the comparison allows a few units in the last place.
  EXPECT_DOUBLE_EQ(*lastCheck.real("speed"), 0.1);
  EXPECT_EQ(c->sheet("story")->at(0)->whole("skip"), 1);
}

TEST(TableData, WifeIndexes) {
  auto w = table("auto", "wife");
  EXPECT_EQ(w->sheet("wifeWeifen_index")->size(), 11u);
  EXPECT_EQ(w->sheet("wifeWeifen_index")->position(11), 10);
  EXPECT_EQ(w->sheet("wifeSkill_index")->position(239), 238);
  // The index sheet answers with a position for its keys, yet a row lookup under the sheet's own
  // name yields nothing, so a filled index does not prove that rows can be read.
  EXPECT_EQ(w->rowById("wifeSkill", 1), std::nullopt);
}

}  // namespace
}  // namespace quorin::tables
