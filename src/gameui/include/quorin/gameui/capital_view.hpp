#pragma once
// The capital scroll view: a tall map of rows of buildings, stacked by level,
// of which only a window of rows is populated at a time. The screen owns the
// three nodes (the container, the content node and the row-number strip), the
// callbacks and the state record `parame`, a table with the fields
//
//   simpleParames   the scalar state (scrollSizeW, addScale, stHeight, bu,
//                   allLine, spLine, oneTimeLine, initLine, startLine,
//                   endLine, isFirst, isReUpdateInfo, jdLine, jdIndex, toLv,
//                   isPress, ... and what the helpers keep: scrollSizeH, the
//                   bounds, the lead position, finger positions and speeds)
//   jcConf          the area's configuration: `list` of levels with `lv` and
//                   `count` (a SC_JingChengSevCfg record or a table)
//   lvItemSizes, buildLvDis, itemName   by level: row `height`, gap below, and
//                   the row item's layout name ("jingcheng/" + name)
//   datas           the rows of the window: `line` and `build` (the `lv` of
//                   the first building is the row's level)
//   oldAnchorPoint  the content's anchor point, `x` and `y`
//   itemsPy, itemsPyTop, linesPy, disPy, lvLines   geometry, by row or level
//   items, spitems, lineToIndex, disitems, lineItems   pools and maps
//
// The helpers keep nothing of their own: everything lives in the record, and
// the per-frame step and the touch listener read and write it in place. A
// table field that is missing is made empty on first use. A row, level or
// slot that the record lacks does nothing for that entry.
//
//   auto zoom = quorin::gameui::upScrollList(container, content, strip, setData,
//                                            getData, setDis, parame);
//   (*zoom)({parame, zero::Value(container), zero::Value(content), zero::Value(strip)});

#include <string>

#include <quorin/engine/node.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// Builds or refreshes the map from `parame`: on a first build or rebuild
/// (`isFirst` or `isReUpdateInfo`) the geometry and the touch handling, then
/// the bounds, the row numbers, the row items, the dividers and the banner,
/// the zoom to `jdLine` when it is set, and the visibility step. Returns the
/// zoom toggle, a function of (parame, scrollViewF, scrollView, lineNode).
zero::FunctionRef upScrollList(const engine::Node::Ptr& scrollViewF,
                               const engine::Node::Ptr& scrollView,
                               const engine::Node::Ptr& lineNode,
                               const zero::FunctionRef& setDataFunc,
                               const zero::FunctionRef& getDataFunc,
                               const zero::FunctionRef& setDisFunc, const zero::Value& parame);

/// The zoom toggle: nothing while a zoom runs or a fetch is under way; else
/// flips `isScaleAdd` and scales the content and the strip over 0.35 s (or,
/// zooming in with `jdLine` set, jumps to that row at once).
void jcAddScaleScrollNew(const zero::Value& parame, const engine::Node::Ptr& scrollViewF,
                         const engine::Node::Ptr& scrollView, const engine::Node::Ptr& lineNode);

/// The paging step: moves the row window down (`isDown`) or up by
/// `oneTimeLine` rows, or grows it, and calls `getDataFunc` when it moved.
void getDataLine(bool isDown, const zero::Value& parame, const zero::FunctionRef& getDataFunc);

/// Computes `leftEndPx`, `rightEndPx`, `topEndPy` and `buttomEndPy` for the
/// window and the zoom state, with the content node's anchor point.
void getTopAndButtomEndPy(const zero::Value& parame, const engine::Node::Ptr& scrollView);

/// Computes the geometry of every row and level and sizes the content node
/// (W x H, anchor `oldAnchorPoint`, scale 1, at (W/2, 0)).
void initJCScrollViewSize(const zero::Value& parame, const engine::Node::Ptr& scrollViewF,
                          const engine::Node::Ptr& scrollView, const engine::Node::Ptr& lineNode);

/// Resets the lead position and the speeds, replaces the content node's
/// touch listener and the container's per-frame step (priority 0) with new
/// ones driving `parame`. The content widget's own touch is switched off.
void setJcScrollViewTouchEvent(const engine::Node::Ptr& scrollViewF,
                               const engine::Node::Ptr& scrollView,
                               const engine::Node::Ptr& lineNode, const zero::Value& parame,
                               const zero::FunctionRef& getDataFunc);

/// Places a row-number label, pooled in `lineItems`, beside each row of the window.
void addLines(const zero::Value& parame, const engine::Node::Ptr& scrollViewF,
              const engine::Node::Ptr& lineNode);

/// Places a pooled row item for each row of the window and calls
/// setDataFunc(item, row record, level); a layout module is made only when a
/// slot is filled for the first time.
void addJCItems(const zero::Value& parame, const engine::Node::Ptr& scrollView,
                const zero::FunctionRef& setDataFunc);

/// Places the divider image of each level with a gap, and the banner (key
/// -1) when `bu` is not 0, calling setDisFunc(image, level) for each.
void addJCDisItems(const zero::Value& parame, const engine::Node::Ptr& scrollView,
                   const zero::FunctionRef& setDisFunc);

/// Shows the dividers, the banner and the items that the window uses and
/// hides the others.
void setJcNoUseItem(const zero::Value& parame);

/// "assetsRes/res/jingcheng/<folder>/bglv<lv>.jpg"; the folder of area 1 to
/// 4 is "jc", "shuyuan", "danyuan", "guanyuan" (empty for another area).
std::string getJcItemBg(const zero::Value& type, const zero::Value& lv);
/// "assetsRes/res/jingcheng/<folder>/itemlv<lv>.png", with "_B" before the
/// ending when `isBreak`.
std::string getJcItemBuild(const zero::Value& type, const zero::Value& lv, bool isBreak);
/// "assetsRes/res/jingcheng/mainUi/bu.jpg" for level -1, else
/// "assetsRes/res/jingcheng/<folder>/fglv<lv>.jpg".
std::string getJcDisItemBg(const zero::Value& type, const zero::Value& lv);

}  // namespace quorin::gameui
