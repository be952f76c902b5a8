/*
 * Decides how a player's title and VIP rank look: icon paths, text and outline colours, chat
 * backgrounds, and an extra tag image beside the name in a row. Colours and backgrounds are looked
 * up by title id in constant tables, with a default for ids not listed. Some icon paths also
 * depend on switches and player data read from the app's shared proxies. setOfflineCh remembers
 * its tag image as a node value on the row's box, so later calls reuse it, and leaves the
 * positioning to place.
 */
#include <quorin/gameui/titles.hpp>

#include <cstdint>
#include <string>

#include <quorin/app/app.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/loaders.hpp>
#include <quorin/zero/table.hpp>

#include "node_values.hpp"
#include "portrait_values.hpp"
#include "script_values.hpp"

namespace quorin::gameui {

namespace {

using engine::Color3;

// A title id as a number; nil and anything else that is no number are 0.
double titleOf(const Value& chenghao) { return adapt_detail::numberOf(chenghao).value_or(0); }

struct TitleColor {
  int title;
  Color3 text;
  bool outlined;
  Color3 outline;
};

// Fills the outline slot of rows whose outlined is false, where it is not read. A title with a
// real black outline needs outlined set to true.
constexpr Color3 kNoOutline{0, 0, 0};

// Titles with colours of their own; every other title has kDefaultTitleColor.
constexpr TitleColor kTitleColors[] = {
    {1, {255, 220, 119}, true, {93, 67, 56}},
    {2, {135, 10, 0}, false, kNoOutline},
    {3, {192, 72, 0}, false, kNoOutline},
    {4, {20, 68, 155}, false, kNoOutline},
    {5, {90, 145, 167}, false, kNoOutline},
    {10, {130, 77, 196}, false, kNoOutline},
    {11, {66, 19, 120}, false, kNoOutline},
    {12, {19, 89, 217}, true, {255, 219, 185}},
    {13, {227, 241, 255}, true, {73, 110, 128}},
    {15, {232, 86, 128}, false, kNoOutline},
    {17, {255, 230, 157}, true, {135, 65, 0}},
    {18, {17, 91, 98}, false, kNoOutline},
    {20, {255, 53, 53}, true, {247, 217, 190}},
    {21, {9, 127, 45}, true, {247, 217, 190}},
    {22, {255, 220, 130}, true, {156, 79, 17}},
    {23, {51, 123, 206}, false, kNoOutline},
    {25, {232, 86, 128}, true, {247, 217, 190}},
    {27, {17, 91, 98}, true, {247, 217, 190}},
    {29, {139, 52, 0}, true, {255, 219, 185}},
    {30, {9, 89, 69}, false, kNoOutline},
    {31, {49, 11, 91}, false, kNoOutline},
    {32, {139, 54, 6}, false, kNoOutline},
    {33, {251, 191, 113}, true, {129, 64, 29}},
    // The emperor titles: 225 red, where title 22 has 255.
    {35, {225, 220, 130}, true, {156, 79, 17}},
    {36, {225, 220, 130}, true, {156, 79, 17}},
    {37, {225, 220, 130}, true, {156, 79, 17}},
};
constexpr Color3 kDefaultTitleColor{61, 21, 13};

struct TitleChatBg {
  int title;
  int background;
};

// Titles with a chat background of their own; every other title has 0.
constexpr TitleChatBg kTitleChatBgs[] = {
    {12, 1}, {17, 1}, {20, 1}, {23, 1}, {25, 1}, {27, 1}, {30, 1},
    {31, 1}, {33, 1}, {22, 2}, {29, 2}, {35, 3}, {36, 3}, {37, 3},
};

// A script gets two values for an outlined title such as 1, and a single one for a title such as
// 2.
Results getChenghaoColorEntry(const Value& chenghao) {
  const ChenghaoColor c = getChenghaoColor(chenghao);
  if (!c.outline) return {colorValue(c.text)};
  return {colorValue(c.text), colorValue(*c.outline)};
}

std::string headline(PathId val, std::string_view tail) {
  PathId::Buffer buf;
  return std::string(kAssetRoot) + "player/headline/" + std::string(val.write(buf)) +
         std::string(tail);
}

// ox of an image: the part of its width right of its anchor, scaled.
double rightOfAnchor(const engine::Node& n) {
  // With anchor x 0.5, width 80 and scale 0.5 this is 0.5 * 80 * 0.5 = 20.
  return (1 - n.anchorPoint().x) * n.contentSize().width * n.scaleX();
}

// A null node counts as hidden, so a true result also means the pointer can be followed.
bool shown(const engine::Node::Ptr& n) { return n && n->isVisible(); }

// Lines the tag up with the first anchor available: the visible title image, then the visible VIP
// image, then the name. isMy mirrors the row, putting the tag to the left instead of the right.
// The tag's x is its left edge, as setOfflineCh anchors it there. With no anchor the tag stays
// where it was.
void place(engine::Node& tag, const engine::Node::Ptr& chImg, const engine::Node::Ptr& vipImg,
           const engine::Node::Ptr& nameText, bool isMy, bool isCrossChat) {
  const double tagWidth = tag.contentSize().width;
  if (shown(chImg)) {
    const double ox = rightOfAnchor(*chImg);
    const double x = chImg->position().x;
    // For x = 100, ox = 20 and a tag 60 wide: 120 in another player's row, 20 in one's own cross
    // chat row, 60 in one's own row elsewhere.
    tag.setPosition({!isMy         ? x + ox
                     : isCrossChat ? x - ox - tagWidth
                                   : x - ox - 20,
                     chImg->position().y});
  } else if (shown(vipImg)) {
    const double ox = rightOfAnchor(*vipImg);
    const double x = vipImg->position().x;
    tag.setPosition({isMy ? x - ox : x + ox, vipImg->position().y});
  } else if (nameText && vipImg) {
    // In one's own row x is treated as the name's right end, otherwise as its left end. For x =
    // 200, w = 80 and a tag 60 wide that gives 200 - 80 - 10 - 30 - 50 = 30, or 290.
    const double x = nameText->position().x;
    const double w = nameText->contentSize().width;
    // The y of the VIP image, hidden or not: the row lines the name up with it.
    tag.setPosition({isMy ? x - w - 10 - tagWidth / 2 - 50 : x + w + 10, vipImg->position().y});
  }
}

}  // namespace

std::string getUserTitle1IconUrl(PathId val) {
  // Only presence counts: a switch that holds 0 or false still selects "_1.png".
  const bool fresh =
      !app::use()->facade().sharedProxy<app::SwitchProxy>()->getSwitch("isShowNewTitle").isNil();
  return headline(val, fresh ? "_1.png" : ".png");
}

std::string getVipIconUrl(PathId val) {
  const app::AppInUse a = app::use();
  const app::Facade& f = a->facade();
  // A value of 2 settles it. Otherwise the player's vipver decides: new art if it is present and
  // not 1, and a vipver that is no number also counts as not 1.
  bool newArt = adapt_detail::numberOf(f.sharedProxy<app::SwitchProxy>()->isNewVip()) == 2.0;
  if (!newArt) {
    const Value banben = f.sharedProxy<app::PlayerProxy>()->banben();
    if (!banben.isNil()) {
      const Value ver = zero::fieldOf(banben, "vipver");
      newArt = !ver.isNil() && adapt_detail::numberOf(ver) != 1.0;
    }
  }
  PathId::Buffer buf;
  // The suffix works the opposite way from getUserTitle1IconUrl: here the plain ".png" belongs to
  // the new art.
  return std::string(kAssetRoot) + "vip/vip" + std::string(val.write(buf)) +
         (newArt ? ".png" : "_1.png");
}

// Only 9 and 10 have icons of their own; other ranks, nil included, share the v0 one.
std::string getVIPIcon(const Value& vip) {
  const auto n = adapt_detail::numberOf(vip);
  if (n == 9.0) return "assetsRes/res/role/t_v9.png";
  if (n == 10.0) return "assetsRes/res/role/t_v10.png";
  return "assetsRes/res/role/t_v0.png";
}

// Ids are compared as doubles, so 12.5 matches no row and gets the default colour instead of being
// cut to 12.
ChenghaoColor getChenghaoColor(const Value& chenghao) {
  const double title = titleOf(chenghao);
  for (const TitleColor& c : kTitleColors)
    if (c.title == title)
      return {c.text, c.outlined ? std::optional<Color3>(c.outline) : std::nullopt};
  return {kDefaultTitleColor, std::nullopt};
}

// Title 22 gives 2 and 35 gives 3; nil reads as title 0, which has no row, and gives 0.
int getChenghaoChatBg(const Value& chenghao) {
  const double title = titleOf(chenghao);
  for (const TitleChatBg& c : kTitleChatBgs)
    if (c.title == title) return c.background;
  return 0;
}

bool getIsShowChengHao(const Value& chenghao) {
  const Value row =
      app::use()->facade().sharedProxy<app::PlayerProxy>()->getConf("fashion", "id", chenghao);
  if (row.isNil()) return false;
  // Only a type that reads as 0 hides the title. A type that is no number is an empty optional,
  // which is unequal to 0, so the title shows.
  return adapt_detail::numberOf(zero::fieldOf(row, "type")) != 0.0;
}

// offlineCh is a comma-separated list of ids, of which those above 3 have a tag. One image serves
// the whole list, so the last such id wins: "2,5,7" skips 2, loads 5 and then replaces it with 7.
void setOfflineCh(const engine::Node::Ptr& box, const engine::Node::Ptr& chImg,
                  const engine::Node::Ptr& vipImg, const engine::Node::Ptr& nameText,
                  const Value& offlineCh, bool isMy, bool isCrossChat) {
  if (!box) return;
  auto tag = std::dynamic_pointer_cast<engine::ImageView>(box->nodeValue(kOfflineChImg));
  if (tag && !tag->parent()) tag = nullptr;  // removed from the row: made again
  // Hidden before the early return below, so a reused row with an empty list does not keep showing
  // its former tag.
  if (tag) tag->setVisible(false);
  const auto list = adapt_detail::textOf(offlineCh);
  if (!list || list->empty()) return;
  const zero::TableRef entries = zero::split(*list, ",");
  for (std::size_t i = 1; i <= entries->length(); ++i) {
    const auto v = adapt_detail::numberOf(entries->get(Value(static_cast<std::int64_t>(i))));
    // The negated test also skips NaN, which a plain *v <= 3 would let through.
    if (!v || !(*v > 3)) continue;
    if (!tag) {
      tag = engine::ImageView::create();
      box->addChild(tag);
      // place computes x for the tag's left edge and y for its middle; another anchor would shift
      // every case.
      tag->setAnchorPoint({0, 0.5});
      setNodeValue(*box, kOfflineChImg, Value(tag));
    }
    tag->setVisible(true);
    PathId::Buffer buf;
    loadExternalTexture(tag, getNewTitleIconUrl("newTag" + std::string(PathId(*v).write(buf))));
    sizeToTexture(*tag);  // the placement reads the tag's width
    place(*tag, chImg, vipImg, nameText, isMy, isCrossChat);
  }
}

QUORIN_HELPERS(titles, QUORIN_HELPER(getUserTitle1IconUrl), QUORIN_HELPER(getVipIconUrl),
               QUORIN_HELPER(getVIPIcon), QUORIN_HELPER_AS(getChenghaoColorEntry, getChenghaoColor),
               QUORIN_HELPER(getChenghaoChatBg), QUORIN_HELPER(getIsShowChengHao),
               QUORIN_HELPER(setOfflineCh))

}  // namespace quorin::gameui
