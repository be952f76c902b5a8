/*
 * Drives a long scrolling map of building rows, of which just the window from startLine to endLine
 * is filled. Its state lives in the script's record, mostly in simpleParames, and the functions
 * pass results to each other through it. upScrollList measures the map on a first or renewed
 * build, then refreshes limits, row numbers, items and dividers. A touch listener notes finger
 * positions, and a frame step turns them into motion. At an end of the window that step calls
 * getDataLine, which shifts the window and asks the screen for data; the screen is expected to
 * call upScrollList again.
 */
#include <quorin/gameui/capital_view.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <quorin/app/app.hpp>
#include <quorin/engine/action.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/scroll_view.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/engine/touch.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/layouts.hpp>
#include <quorin/zero/table.hpp>

namespace quorin::gameui {

namespace {

using engine::Node;
using zero::Table;
using zero::Value;

// The user interface's TrueType font, for the row numbers.
constexpr std::string_view kRowNumberFont = "assetsRes/xtzt.ttf";
constexpr double kRowNumberSize = 18;
constexpr double kStripWidth = 26;
// Rows are added without a depth, so this one keeps dividers and banner drawn over them.
constexpr int kDividerDepth = 1000;
constexpr double kZoomSeconds = 0.35;
// Kept per frame while gliding: a speed of 10 becomes 9.8, then 9.604, and carries the map about
// 490 further unless a limit stops it.
constexpr double kInertia = 0.98;
// More rows than any map holds; a level list asking for more stops here.
constexpr std::int64_t kMaxRows = 100'000;

// Field names, made once (a long text key is copied, not shared, so these
// are read-only and safe to keep).
struct Keys {
  Value simpleParames{"simpleParames"}, jcConf{"jcConf"}, list{"list"}, lv{"lv"}, count{"count"},
      lvItemSizes{"lvItemSizes"}, height{"height"}, buildLvDis{"buildLvDis"}, itemName{"itemName"},
      datas{"datas"}, line{"line"}, build{"build"}, oldAnchorPoint{"oldAnchorPoint"}, x{"x"},
      y{"y"}, itemsPy{"itemsPy"}, itemsPyTop{"itemsPyTop"}, linesPy{"linesPy"}, disPy{"disPy"},
      lvLines{"lvLines"}, items{"items"}, spitems{"spitems"}, lineToIndex{"lineToIndex"},
      disitems{"disitems"}, lineItems{"lineItems"};
  // simpleParames
  Value scrollSizeW{"scrollSizeW"}, scrollSizeH{"scrollSizeH"}, addScale{"addScale"},
      scrollSizeWAddScale{"scrollSizeWAddScale"}, stHeight{"stHeight"}, bu{"bu"},
      allLine{"allLine"}, spLine{"spLine"}, oneTimeLine{"oneTimeLine"}, initLine{"initLine"},
      startLine{"startLine"}, endLine{"endLine"}, isFirst{"isFirst"},
      isReUpdateInfo{"isReUpdateInfo"}, jdLine{"jdLine"}, jdIndex{"jdIndex"}, toLv{"toLv"},
      isPress{"isPress"}, isScaleAdd{"isScaleAdd"}, isScaleing{"isScaleing"},
      isGetBuildListing{"isGetBuildListing"}, isInButtomOrTop{"isInButtomOrTop"},
      toLvLine{"toLvLine"}, leftEndPx{"leftEndPx"}, rightEndPx{"rightEndPx"}, topEndPy{"topEndPy"},
      buttomEndPy{"buttomEndPy"}, leadX{"leadX"}, leadY{"leadY"}, downX{"downX"}, downY{"downY"},
      moveX{"moveX"}, moveY{"moveY"}, lastX{"lastX"}, lastY{"lastY"}, oneSpeedX{"oneSpeedX"},
      oneSpeedY{"oneSpeedY"}, speedX{"speedX"}, speedY{"speedY"}, isMove{"isMove"};
  // The banner is stored among the dividers under the key -1, the same number that getJcDisItemBg
  // answers with the banner's picture.
  Value banner{std::int64_t{-1}};
};

const Keys& keys() {
  static const Keys k;
  return k;
}

// --- reading and writing the screen's record -------------------------------

bool truthy(const Value& v) { return !v.isNil() && v.asBool() != std::optional<bool>(false); }

// The shared field access of the script layer: `get` reads a field of a
// table, record or array, `put` writes one (zero::fieldOf, zero::setField).
constexpr auto& get = zero::fieldOf;
constexpr auto& put = zero::setField;

// Positions start at 1, as in script lists. The reference may point into the holder, so code that
// runs callbacks copies the value first, as addJCItems does with its row.
const Value& at(const Value& holder, std::size_t i) {
  return get(holder, Value(static_cast<std::int64_t>(i)));
}

std::size_t listLength(const Value& v) {
  if (const Table* t = v.asTable()) return t->length();
  if (const zero::Array* a = v.asArray()) return a->size();
  return 0;
}

// The entries of a table (or an array, by position from 1), copied, so that
// callbacks may change the holder while they are visited.
std::vector<std::pair<Value, Value>> entries(const Value& v) {
  std::vector<std::pair<Value, Value>> out;
  if (const Table* t = v.asTable()) {
    out.reserve(t->size());
    for (const auto& e : *t) out.emplace_back(e.key, e.value);
  } else if (const zero::Array* a = v.asArray()) {
    for (std::size_t i = 0; i < a->size(); ++i)
      out.emplace_back(Value(static_cast<std::int64_t>(i + 1)), a->at(i));
  }
  return out;
}

// A number as the record keeps it: whole values as whole numbers.
Value numValue(double d) {
  // Within 2^53 a double holds whole numbers exactly, so the conversion loses nothing: 3.0 is
  // stored as 3, and 2.5 stays as it is. NaN fails the comparisons and also stays a double.
  if (d >= -9007199254740992.0 && d <= 9007199254740992.0 && std::trunc(d) == d)
    return Value(static_cast<std::int64_t>(d));
  return Value(d);
}

double num(const Value& v, double otherwise = 0) {
  const auto n = v.asNumber();
  return n ? *n : otherwise;
}

// A text as a script writes the value: numbers in their shortest form.
std::string scriptText(const Value& v) {
  if (v.isNil()) return "nil";
  if (const auto b = v.asBool()) return *b ? "true" : "false";
  if (auto t = adapt_detail::textOf(v)) return *t;
  return std::string(zero::formName(v.form()));
}

// The scalar state: simpleParames of the record.
class Params {
 public:
  // This keeps the simpleParames table found at construction, and writes go into that shared
  // table. If a callback may have replaced the table, a new Params has to be made.
  explicit Params(const Value& parame) : t_(get(parame, keys().simpleParames)) {}
  const Value& raw(const Value& key) const { return get(t_, key); }
  // A missing or non-numeric field reads as 0 here. Use opt where absent must differ from 0, as
  // the limits in upFrame do.
  double operator[](const Value& key) const { return num(get(t_, key)); }
  std::optional<double> opt(const Value& key) const { return get(t_, key).asNumber(); }
  bool on(const Value& key) const { return truthy(get(t_, key)); }
  void set(const Value& key, double d) const { put(t_, key, numValue(d)); }
  void flag(const Value& key, bool b) const { put(t_, key, Value(b)); }
  // toLv holds the view at the top of the window while it is a number other than 0.
  bool pinned() const {
    const auto n = opt(keys().toLv);
    return n && *n != 0;
  }

 private:
  Value t_;
};

// The table field of the record, made empty when it is missing.
Value tableField(const Value& parame, const Value& key) {
  const Value& v = get(parame, key);
  if (!v.isNil()) return v;
  Value fresh(Table::make());
  // The new table is stored before it is returned, so what the caller writes into it ends up in
  // the record.
  put(parame, key, fresh);
  return fresh;
}

Node::Ptr nodeOf(const Value& v) { return v.asObjectOf<Node>(); }

void setY(Node& n, double y) { n.setPosition({n.position().x, y}); }

void call(const zero::FunctionRef& fn, std::initializer_list<Value> args) {
  if (fn) (*fn)(args);
}

// --- row items -------------------------------------------------------------

// The `box` of a fresh instance of "jingcheng/" + name, detached; null when
// the name or the module is missing or the layout has no box.
Node::Ptr makeRowItem(const Value& name) {
  if (!name.asText() && !name.asNumber()) return nullptr;
  if (!app::hasCurrent()) return nullptr;
  const app::AppInUse a = app::use();
  app::ModuleRegistry& modules = a->modules();
  const std::string module = "jingcheng/" + scriptText(name);
  if (!modules.hasLayout(module)) return nullptr;
  const auto handle = modules.createLayout(module);
  Node::Ptr box;
  // A layout can offer its box in two ways: through the result its script gave, or as a named node
  // below the root. The second is tried when there is no such result.
  if (const auto result = layoutResult(*handle))
    box = result->node("box");
  else if (handle->root())
    box = handle->root()->findByName("box");
  // The box is taken out of its layout because it gets a new parent; the returned pointer keeps it
  // alive when the handle goes.
  if (box) box->removeFromParent();
  return box;
}

// --- touch and the per-frame step ------------------------------------------

// The listener the touch handling installs on the content node; a rebuild
// finds the earlier one by its kind.
class CapitalTouch final : public engine::TouchListener {
 public:
  explicit CapitalTouch(Value parame) : parame_(std::move(parame)) { setSwallowTouches(true); }

  bool began(const engine::Touch& t) override {
    const Keys& k = keys();
    const Params sp(parame_);
    // The flag works opposite to its name: isPress is on while no finger is down and goes off when
    // a touch begins. Setting down, move and last together makes the first frame's difference 0,
    // so the map does not jump to the finger.
    if (sp.on(k.isPress)) {
      sp.flag(k.isPress, false);
      for (const auto* key : {&k.downX, &k.moveX, &k.lastX}) sp.set(*key, t.location.x);
      for (const auto* key : {&k.downY, &k.moveY, &k.lastY}) sp.set(*key, t.location.y);
    }
    return true;
  }
  void moved(const engine::Touch& t) override {
    const Keys& k = keys();
    const Params sp(parame_);
    sp.set(k.moveX, t.location.x);
    sp.set(k.moveY, t.location.y);
    const double dx = sp[k.downX] - sp[k.moveX];
    const double dy = sp[k.downY] - sp[k.moveY];
    // Squared distances avoid a root: the finger must travel more than 10 from its start. An
    // offset of 6 and 8 gives exactly 100 and is not yet a move; 7 and 8 gives 113 and is. The
    // flag stays on until the touch ends, even if the finger returns.
    if (dx * dx + dy * dy > 100) sp.flag(k.isMove, true);
  }
  void ended(const engine::Touch&) override {
    const Params sp(parame_);
    sp.flag(keys().isPress, true);
    sp.flag(keys().isMove, false);
  }
  // A cancelled touch is not handled.
  void cancelled(const engine::Touch&) override {}

 private:
  Value parame_;
};

void upFrame(const Value& parame, const std::weak_ptr<Node>& contentRef,
             const std::weak_ptr<Node>& stripRef, const zero::FunctionRef& getDataFunc) {
  const Node::Ptr content = contentRef.lock();
  if (!content) return;
  const Keys& k = keys();
  const Params sp(parame);
  const engine::Vec2 anchor = content->anchorPoint();

  // Motion: follow the finger while it is down, glide on after release.
  if (sp.on(k.isPress)) {
    const double vx = sp[k.speedX] * kInertia;
    const double vy = sp[k.speedY] * kInertia;
    sp.set(k.speedX, vx);
    sp.set(k.speedY, vy);
    sp.set(k.leadX, sp[k.leadX] + vx);
    sp.set(k.leadY, sp[k.leadY] + vy);
  } else {
    // The difference is taken once a frame, so several touch moves between two frames count as
    // one.
    const double ox = sp[k.moveX] - sp[k.lastX];
    const double oy = sp[k.moveY] - sp[k.lastY];
    sp.set(k.oneSpeedX, ox);
    sp.set(k.oneSpeedY, oy);
    sp.set(k.lastX, sp[k.moveX]);
    sp.set(k.lastY, sp[k.moveY]);
    // The release speed is an average that halves the weight of older frames. A steady 8 per frame
    // builds up as 4, 6, 7, and a finger held still lets it die away, so releasing then causes
    // hardly any glide.
    sp.set(k.speedX, 0.5 * sp[k.speedX] + 0.5 * ox);
    sp.set(k.speedY, 0.5 * sp[k.speedY] + 0.5 * oy);
    sp.set(k.leadX, sp[k.leadX] + ox);
    sp.set(k.leadY, sp[k.leadY] + oy);
  }

  // Horizontal clamp; the speeds stay.
  const double leadX = sp[k.leadX];
  // The right end is the lower limit and the left end the upper one. Unzoomed, both are the same
  // number, for instance 320, so a sideways drag is always brought back to it.
  if (const auto right = sp.opt(k.rightEndPx); right && leadX <= *right)
    sp.set(k.leadX, *right);
  else if (const auto left = sp.opt(k.leftEndPx); left && leadX >= *left)
    sp.set(k.leadX, *left);

  // Vertical clamp, and a fetch at an end of the window.
  const double leadY = sp[k.leadY];
  const auto top = sp.opt(k.topEndPy);
  const auto bottom = sp.opt(k.buttomEndPy);
  // While the view is pinned it stays at the top of the window and no fetch starts. Otherwise the
  // top is the smaller limit and asks for earlier rows, and the bottom is the larger one and asks
  // for later rows.
  if (sp.pinned()) {
    if (top) sp.set(k.leadY, *top);
  } else if (top && leadY <= *top) {
    sp.set(k.leadY, *top);
    if (!sp.on(k.isInButtomOrTop)) getDataLine(false, parame, getDataFunc);
  } else if (bottom && leadY >= *bottom) {
    sp.set(k.leadY, *bottom);
    if (!sp.on(k.isInButtomOrTop)) getDataLine(true, parame, getDataFunc);
  }
  // The paging step may have called the screen: read the record afresh.
  const Params now(parame);
  // The first frame with a finger down releases the pin, so the user can scroll away from the row
  // that was jumped to.
  if (now.pinned() && !now.on(k.isPress)) now.set(k.toLv, 0);

  const bool zoomed = now.on(k.isScaleAdd);
  const double W = now[k.scrollSizeW];
  const double H = now[k.scrollSizeH];
  // The record keeps the map point at the view's top edge as a fraction, for the next zoom to use
  // as its anchor. With height 4000, anchor 0.9 and leadY 400, the fraction is 0.8. It is not
  // updated while a zoom and a fetch overlap.
  if (!(now.on(k.isScaleing) && now.on(k.isGetBuildListing))) {
    const Value anchorRec = get(parame, k.oldAnchorPoint);
    if (zoomed) {
      // The fraction runs from 0 at the left end to 1 at the right end. With ends 480 and 160 and
      // leadX 400 it is 80 / 320 = 0.25. The zoomed width must differ from the plain width, as
      // their difference is the divisor.
      put(anchorRec, k.x,
          numValue((now[k.leftEndPx] - now[k.leadX]) / (now[k.scrollSizeWAddScale] - W)));
      put(anchorRec, k.y, numValue(anchor.y - now[k.leadY] / (H * now[k.addScale])));
    } else {
      put(anchorRec, k.y, numValue(anchor.y - now[k.leadY] / H));
    }
  }
  const double y = now[k.leadY];
  // Unzoomed, just the height is written, so x keeps what the build or the zoom-out set. The
  // number strip gets the same height, which keeps the numbers beside their rows.
  if (zoomed)
    content->setPosition({now[k.leadX], y});
  else
    setY(*content, y);
  if (const Node::Ptr strip = stripRef.lock()) setY(*strip, y);
}

}  // namespace

// --- the build -------------------------------------------------------------

zero::FunctionRef upScrollList(const Node::Ptr& scrollViewF, const Node::Ptr& scrollView,
                               const Node::Ptr& lineNode, const zero::FunctionRef& setDataFunc,
                               const zero::FunctionRef& getDataFunc,
                               const zero::FunctionRef& setDisFunc, const Value& parame) {
  const Keys& k = keys();
  const Value keep = parame;  // the callbacks may drop the screen's reference
  // Measuring and touch setup reset the scroll position, so they are limited to a first or renewed
  // build. A refresh after paging keeps the position and the running frame step.
  if (Params sp(keep); sp.on(k.isFirst) || sp.on(k.isReUpdateInfo)) {
    initJCScrollViewSize(keep, scrollViewF, scrollView, lineNode);
    setJcScrollViewTouchEvent(scrollViewF, scrollView, lineNode, keep, getDataFunc);
  }
  // The order matters: the limits and the placement below read the tables that the measuring
  // wrote, and the final clean-up reads the slots that addJCItems recorded.
  getTopAndButtomEndPy(keep, scrollView);
  addLines(keep, scrollViewF, lineNode);
  addJCItems(keep, scrollView, setDataFunc);
  addJCDisItems(keep, scrollView, setDisFunc);
  // A requested row is reached by zooming in on it. The zoom does nothing while isGetBuildListing
  // or isScaleing is on, so the screen has to clear both before this call.
  if (truthy(Params(keep).raw(k.jdLine)))
    jcAddScaleScrollNew(keep, scrollViewF, scrollView, lineNode);
  setJcNoUseItem(keep);
  // The screen gets the zoom switch as a function value and passes the record and nodes itself on
  // each call.
  return zero::Function::make([](std::span<const Value> args) {
    return Adapt<&jcAddScaleScrollNew, false>::call("jcAddScaleScrollNew", args);
  });
}

void initJCScrollViewSize(const Value& parame, const Node::Ptr&, const Node::Ptr& scrollView,
                          const Node::Ptr&) {
  const Keys& k = keys();
  const Params sp(parame);
  // Depths are measured down from the content's top edge.
  struct Row {
    double top, bottom, middle;
  };
  std::vector<Row> rows;
  std::vector<std::pair<Value, double>> gaps;
  std::vector<std::pair<Value, std::int64_t>> lastRows;
  // The first row starts below the banner, whose height is bu; the same value moves the upper
  // limit and places the banner image.
  double y = sp[k.bu];
  const Value list = get(get(parame, k.jcConf), k.list);
  const Value sizes = get(parame, k.lvItemSizes);
  const Value gapOf = get(parame, k.buildLvDis);
  const std::size_t levels = listLength(list);
  for (std::size_t i = 1; i <= levels; ++i) {
    const Value& level = at(list, i);
    const Value lv = get(level, k.lv);
    const double count = num(get(level, k.count));
    // Six buildings share a row, so 13 buildings need 3 rows. An infinite count is cut by the room
    // left under kMaxRows before the conversion to an integer.
    const double wanted = count > 0 ? std::ceil(count / 6) : 0;  // NaN gives 0
    const auto room = static_cast<double>(kMaxRows - static_cast<std::int64_t>(rows.size()));
    const auto n = static_cast<std::int64_t>(std::min(wanted, room));
    const double h = num(get(get(sizes, lv), k.height));
    for (std::int64_t r = 0; r < n; ++r) {
      rows.push_back({y, y + h, y + h / 2});
      y += h;
    }
    // Example with bu 100 and one level of 13 buildings, row height 200 and gap 30: the rows begin
    // at 100, 300 and 500, the last ends at 700, and the gap brings the total height to 730.
    y += num(get(gapOf, lv));
    // A level whose number cannot be a table key still gets its rows, but no divider position and
    // no entry for its last row.
    if (Table::isKey(lv)) {
      gaps.emplace_back(lv, y);
      lastRows.emplace_back(lv, static_cast<std::int64_t>(rows.size()));
    }
  }

  const double H = y;
  const double W = sp[k.scrollSizeW];
  if (scrollView) {
    const Value a = get(parame, k.oldAnchorPoint);
    const auto ax = get(a, k.x).asNumber();
    const auto ay = get(a, k.y).asNumber();
    if (ax && ay) scrollView->setAnchorPoint({*ax, *ay});
    scrollView->setContentSize({W, H});
    if (auto* sv = dynamic_cast<engine::ScrollView*>(scrollView.get()))
      sv->setInnerContainerSize({W, H});
    scrollView->setScale(1);
    scrollView->setPosition({W / 2, 0});
  }

  // Content coordinates: y grows upward from the content's bottom edge.
  const zero::TableRef py = Table::make(), pyTop = Table::make(), mid = Table::make(),
                       dis = Table::make(), last = Table::make();
  // Depths are turned into heights here, once the total is known. With a total of 730, row 1 from
  // 100 to 300 has its top at 630, its bottom at 430 and its middle at 530.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Value line(static_cast<std::int64_t>(r + 1));
    pyTop->set(line, numValue(H - rows[r].top));
    py->set(line, numValue(H - rows[r].bottom));
    mid->set(line, numValue(H - rows[r].middle));
  }
  for (const auto& [lv, depth] : gaps) dis->set(lv, numValue(H - depth));
  for (const auto& [lv, row] : lastRows) last->set(lv, Value(row));
  put(parame, k.itemsPy, Value(py));
  put(parame, k.itemsPyTop, Value(pyTop));
  put(parame, k.linesPy, Value(mid));
  put(parame, k.disPy, Value(dis));
  put(parame, k.lvLines, Value(last));
  sp.set(k.scrollSizeH, H);
}

void getTopAndButtomEndPy(const Value& parame, const Node::Ptr& scrollView) {
  if (!scrollView) return;
  const Keys& k = keys();
  const Params sp(parame);
  // The limits depend on the anchor, the zoom flag and the window, so this must run again after
  // any of them changes; the frame step merely compares against the stored numbers.
  const engine::Vec2 a = scrollView->anchorPoint();
  const double W = sp[k.scrollSizeW], H = sp[k.scrollSizeH], s = sp[k.addScale];
  const double WS = sp[k.scrollSizeWAddScale], st = sp[k.stHeight];
  const Value S = sp.raw(k.startLine);
  const Value E = sp.raw(k.endLine);
  // At the first row the limit leaves space for the banner above it, and at the last row for the
  // gap below it, taken from the buildLvDis entry of 7.
  const double topD = S == Value(1) ? sp[k.bu] : 0;
  const double overD =
      !E.isNil() && E == sp.raw(k.allLine) ? num(get(get(parame, k.buildLvDis), Value(7))) : 0;
  // A row missing from the tables leaves the earlier limit in place.
  const auto rowTop = get(get(parame, k.itemsPyTop), S).asNumber();
  const auto rowBottom = get(get(parame, k.itemsPy), E).asNumber();
  if (!sp.on(k.isScaleAdd)) {
    sp.set(k.leftEndPx, a.x * W);
    sp.set(k.rightEndPx, a.x * W);
    // In the view, y is 0 at the top edge and -stHeight at the bottom. With height 4000, anchor 1,
    // banner 100 and first row top 3900 the upper limit is 0. With a last row bottom of 2000 and a
    // view of 1000 the lower limit is 1000.
    if (rowTop) sp.set(k.topEndPy, a.y * H - (*rowTop + topD));
    if (rowBottom) sp.set(k.buttomEndPy, a.y * H - (*rowBottom - overD) - st);
  } else {
    // Zoomed, the map is wider than the view and the limits move apart. With anchor 0.5 and widths
    // 640 and 960 they are 480 and 160.
    sp.set(k.leftEndPx, a.x * W + (WS - W) * a.x);
    sp.set(k.rightEndPx, a.x * W - (WS - W) * (1 - a.x));
    if (rowTop) sp.set(k.topEndPy, s * (a.y * H - *rowTop - topD));
    // Map distances grow with the zoom but the view height does not, so stHeight stays outside the
    // product.
    if (rowBottom) sp.set(k.buttomEndPy, s * (a.y * H - *rowBottom + overD) - st);
  }
  app::console("上下坐标\t" + scriptText(sp.raw(k.topEndPy)) + "\t" +
               scriptText(sp.raw(k.buttomEndPy)));
}

void addLines(const Value& parame, const Node::Ptr&, const Node::Ptr& lineNode) {
  if (!lineNode) return;
  const Keys& k = keys();
  const Params sp(parame);
  if (sp.on(k.isFirst) || sp.on(k.isReUpdateInfo)) {
    lineNode->setAnchorPoint({0, 1});
    setY(*lineNode, 0);
    lineNode->setContentSize({kStripWidth, sp[k.scrollSizeH]});
    lineNode->setScale(1);
  }
  const Value labels = tableField(parame, k.lineItems);
  const Value datas = get(parame, k.datas);
  const Value linesPy = get(parame, k.linesPy);
  const std::size_t n = listLength(datas);
  for (std::size_t i = 1; i <= n; ++i) {
    const Value line = get(at(datas, i), k.line);
    const auto y = get(linesPy, line).asNumber();
    if (!y) continue;  // a row the map does not have
    // Labels belong to a place in the window, not to a row: in a window that starts at row 21,
    // label 1 is moved there and reads 21. Paging thus reuses the nodes instead of adding more.
    const Value slot(static_cast<std::int64_t>(i));
    Node::Ptr label = nodeOf(get(labels, slot));
    if (!label) {
      auto text = engine::Text::create();
      text->setAnchorPoint({0.5, 0.5});
      text->setFontName(std::string(kRowNumberFont));
      text->setFontSize(kRowNumberSize);
      lineNode->addChild(text);
      put(labels, slot, Value(text));
      label = text;
    }
    label->setPosition({kStripWidth / 2, *y});
    if (auto* text = dynamic_cast<engine::Text*>(label.get())) text->setString(scriptText(line));
  }
}

void addJCItems(const Value& parame, const Node::Ptr& scrollView,
                const zero::FunctionRef& setDataFunc) {
  if (!scrollView) return;
  const Keys& k = keys();
  const Params sp(parame);
  const double P = sp[k.spLine];
  const double S = sp[k.startLine];
  const Value items = tableField(parame, k.items);
  const Value spitems = tableField(parame, k.spitems);
  const Value lineToIndex = tableField(parame, k.lineToIndex);
  const Value datas = get(parame, k.datas);
  const Value itemsPy = get(parame, k.itemsPy);
  const Value itemName = get(parame, k.itemName);
  const std::size_t n = listLength(datas);
  for (std::size_t i = 1; i <= n; ++i) {
    const Value row = at(datas, i);
    const Value line = get(row, k.line);
    const auto lineNumber = line.asNumber();
    const auto y = get(itemsPy, line).asNumber();
    if (!lineNumber || !y) continue;  // a row the map does not have
    // The level of the row's first building stands for the whole row.
    const Value lv = get(at(get(row, k.build), 1), k.lv);
    // Rows up to spLine use a pool of their own, so their items are not mixed with those of
    // ordinary rows.
    const bool special = *lineNumber <= P;
    // Ordinary rows fill their pool from slot 1 up, after the special rows
    // of the window.
    const double slot = special  ? static_cast<double>(i)
                        : S <= P ? static_cast<double>(i) - (P - S + 1)
                                 : static_cast<double>(i);
    // Data that does not start at startLine can give a slot of 0 or less, and such a row is
    // skipped: with the numbers above, row 4 in first place would get -2.
    if (!(slot >= 1) || std::trunc(slot) != slot) continue;
    const Value slotKey = numValue(slot);
    const Value& pool = special ? spitems : items;
    Node::Ptr item = nodeOf(get(pool, slotKey));
    if (!item) {
      // The layout is chosen by the level that first fills the slot, and the item then stays for
      // later rows. setDataFunc must therefore set everything that can differ between rows.
      item = makeRowItem(get(itemName, lv));
      if (!item) continue;  // no layout for that level
      scrollView->addChild(item);
      put(pool, slotKey, Value(item));
    }
    // setJcNoUseItem later looks up the slot of endLine here to see which items are in use.
    put(lineToIndex, line, slotKey);
    setY(*item, *y);
    item->setVisible(true);
    call(setDataFunc, {Value(item), row, lv});
  }
}

void addJCDisItems(const Value& parame, const Node::Ptr& scrollView,
                   const zero::FunctionRef& setDisFunc) {
  if (!scrollView) return;
  const Keys& k = keys();
  const Params sp(parame);
  const Value disitems = tableField(parame, k.disitems);
  const Value gaps = get(parame, k.buildLvDis);
  auto place = [&](const Value& key, double y) {
    Node::Ptr image = nodeOf(get(disitems, key));
    if (!image) {
      auto fresh = engine::ImageView::create();
      // The anchor is the lower left corner because the stored heights are lower edges: disPy
      // holds the bottom of each gap.
      fresh->setAnchorPoint({0, 0});
      scrollView->addChild(fresh, kDividerDepth);
      put(disitems, key, Value(fresh));
      image = fresh;
    }
    setY(*image, y);
    image->setVisible(true);
    call(setDisFunc, {Value(image), key});
  };
  for (const auto& [lv, y] : entries(get(parame, k.disPy))) {
    // A level without a gap gets no divider.
    if (num(get(gaps, lv)) == 0 || !y.asNumber()) continue;
    place(lv, *y.asNumber());
  }
  // The banner stands directly on the first row: with height 4000 and bu 100 its lower edge is at
  // 3900, the top of row 1.
  if (const double bu = sp[k.bu]; bu != 0) place(k.banner, sp[k.scrollSizeH] - bu);
}

void setJcNoUseItem(const Value& parame) {
  const Keys& k = keys();
  const Params sp(parame);
  const Value disPy = get(parame, k.disPy);
  const Value disitems = get(parame, k.disitems);
  // The banner's key -1 is normally not in disPy, so this loop hides the banner along with
  // outdated dividers. The banner step must come afterwards to show it again while the window
  // begins among the special rows.
  for (const auto& [key, v] : entries(disitems))
    if (const Node::Ptr image = nodeOf(v)) image->setVisible(!get(disPy, key).isNil());
  const double S = sp[k.startLine], P = sp[k.spLine];
  if (sp[k.bu] != 0)
    if (const Node::Ptr banner = nodeOf(get(disitems, k.banner))) banner->setVisible(S <= P);
  if (S > P)
    for (const auto& [key, v] : entries(get(parame, k.spitems)))
      if (const Node::Ptr item = nodeOf(v)) item->setVisible(false);
  // Ordinary slots are filled from 1 up, so those beyond the slot of the last row are left over
  // from a longer window: if that row has slot 12, items 13 and up are hidden. Without a slot for
  // endLine nothing is changed.
  const auto u = get(get(parame, k.lineToIndex), sp.raw(k.endLine)).asNumber();
  if (!u) return;
  for (const auto& [key, v] : entries(get(parame, k.items))) {
    const Node::Ptr item = nodeOf(v);
    const auto slot = key.asNumber();
    if (item && slot) item->setVisible(*slot <= *u);
  }
}

void setJcScrollViewTouchEvent(const Node::Ptr& scrollViewF, const Node::Ptr& scrollView,
                               const Node::Ptr& lineNode, const Value& parame,
                               const zero::FunctionRef& getDataFunc) {
  const Keys& k = keys();
  const Params sp(parame);
  // This matches the position that initJCScrollViewSize gives the content, half the width and 0,
  // so the first frame does not move it.
  sp.set(k.leadX, sp[k.scrollSizeW] / 2);
  for (const auto* key : {&k.leadY, &k.moveX, &k.moveY, &k.lastX, &k.lastY, &k.downX, &k.downY,
                          &k.oneSpeedX, &k.oneSpeedY, &k.speedX, &k.speedY})
    sp.set(*key, 0);
  app::console("setJcScrollViewTouchEvent设置");

  if (scrollView) {
    // One record is driven by one listener: drop the one an earlier build made.
    std::vector<const engine::TouchListener*> earlier;
    for (const auto& l : scrollView->touchListeners())
      if (dynamic_cast<const CapitalTouch*>(l.get())) earlier.push_back(l.get());
    // Removal needs its own loop, because taking listeners out while walking the list would
    // disturb the walk.
    for (const auto* l : earlier) scrollView->removeTouchListener(l);
    // The helpers move the content; its own scrolling would take the touches first.
    if (auto* w = dynamic_cast<engine::Widget*>(scrollView.get())) w->setTouchEnabled(false);
    scrollView->addTouchListener(std::make_shared<CapitalTouch>(parame));
  }
  if (scrollViewF) {
    // The outer node runs the frame step, and the one from an earlier build is dropped first. The
    // new step holds the content and strip weakly, so it does not keep them alive after the screen
    // has removed them.
    scrollViewF->unscheduleUpdate();
    scrollViewF->scheduleUpdate(
        [parame, content = std::weak_ptr<Node>(scrollView), strip = std::weak_ptr<Node>(lineNode),
         getDataFunc](double) { upFrame(parame, content, strip, getDataFunc); },
        0);
  }
}

void getDataLine(bool isDown, const Value& parame, const zero::FunctionRef& getDataFunc) {
  const Keys& k = keys();
  const Params sp(parame);
  // The frame step skips paging while this flag is on. Each exit without a fetch switches it off
  // again; after a fetch it and isGetBuildListing stay on until the screen clears them, otherwise
  // no further page is requested.
  sp.flag(k.isInButtomOrTop, true);
  if (sp.on(k.isScaleing) || sp.on(k.isGetBuildListing) || sp.pinned()) {
    sp.flag(k.isInButtomOrTop, false);
    return;
  }
  const double S = sp[k.startLine], E = sp[k.endLine], A = sp[k.allLine];
  const double O = sp[k.oneTimeLine], I = sp[k.initLine], P = sp[k.spLine];
  if (isDown) {
    if (E >= A) {
      sp.flag(k.isInButtomOrTop, false);
      return;
    }
    sp.flag(k.isGetBuildListing, true);
    double end = E + O;
    // A window that is still short grows at its end, a full one slides. With oneTimeLine 10 and
    // initLine 20, rows 1 to 10 become 1 to 20, and rows 1 to 20 become 11 to 30.
    double start = (E - S < O || E - S < I - 1) ? S : S + O;
    if (end > A) {
      const double R = A - E;
      start = E - S > 20 ? S + R : 1;
      sp.set(k.toLvLine, start + R);
      end = A;
    } else {
      sp.set(k.toLvLine, start);
    }
    sp.set(k.startLine, start);
    sp.set(k.endLine, end);
  } else {
    if (S <= 1) {
      sp.flag(k.isInButtomOrTop, false);
      return;
    }
    sp.flag(k.isGetBuildListing, true);
    double start = S - O;
    double end = E - O;
    // A start among the special rows snaps to 1, so that block is loaded whole.
    if (start < 1 || start <= P) start = 1;
    if (end - start < O || end - start < I - 1) end = E;
    sp.set(k.startLine, start);
    sp.set(k.toLvLine, start);
    // At row 1 the window keeps its length: rows 6 to 25 become 1 to 20, as 25 - 5 is 20.
    // Elsewhere it slides, so rows 21 to 40 become 11 to 30 with the same settings.
    sp.set(k.endLine, start == 1 ? E - (S - 1) : end);
  }
  // The call comes last because the screen may rebuild the map inside it, and the new window must
  // already be in the record.
  call(getDataFunc, {});
}

void jcAddScaleScrollNew(const Value& parame, const Node::Ptr&, const Node::Ptr& scrollView,
                         const Node::Ptr& lineNode) {
  const Keys& k = keys();
  const Params sp(parame);
  // A zoom must not start during another zoom or a fetch. getDataLine checks the same two flags,
  // so paging waits for a zoom as well.
  if (sp.on(k.isScaleing) || sp.on(k.isGetBuildListing)) return;
  sp.flag(k.isScaleing, true);
  const bool zoomIn = !sp.on(k.isScaleAdd);
  sp.flag(k.isScaleAdd, zoomIn);

  const Value a = get(parame, k.oldAnchorPoint);
  const auto ax = get(a, k.x).asNumber();
  const auto ay = get(a, k.y).asNumber();
  // The anchor is the map point at the view's top edge, kept by the frame step, so scaling leaves
  // that place where it is. Anchor and zoom flag must be set before the limits are computed, since
  // the limits depend on both.
  if (scrollView && ax && ay) scrollView->setAnchorPoint({*ax, *ay});
  if (lineNode && ay) lineNode->setAnchorPoint({0, *ay});
  getTopAndButtomEndPy(parame, scrollView);

  const double s = sp[k.addScale], W = sp[k.scrollSizeW], H = sp[k.scrollSizeH];
  const Value jdLine = sp.raw(k.jdLine);
  if (zoomIn && truthy(jdLine)) {
    // Straight to the row: its top edge 100 below the view's top edge.
    if (scrollView) scrollView->setScale(s);
    if (lineNode) lineNode->setScale(s);
    if (jdLine == Value(1)) {
      // Row 1 is centred. For other rows the building's place in its row of six picks the side:
      // places 1 to 3 go to the left end, 4 to 6 to the right.
      sp.set(k.leadX, W / 2);
    } else if (const auto x = sp.opt(num(sp.raw(k.jdIndex)) > 3 ? k.rightEndPx : k.leftEndPx)) {
      sp.set(k.leadX, *x);
    }
    const auto rowTop = get(get(parame, k.itemsPyTop), jdLine).asNumber();
    // With scale 1.5, anchor 1, height 4000 and a row top of 3000 this gives 1.5 * 1000 - 100 =
    // 1400. The frame step moves the content there, within the limits.
    if (rowTop && ay) sp.set(k.leadY, s * (*ay * H - *rowTop) - 100);
    sp.flag(k.isScaleing, false);
    return;
  }
  const double target = zoomIn ? s : 1;
  if (!zoomIn && ax) {
    // The frame step does not write x once the zoom flag is off, so the sideways position has to
    // be put back here.
    const double x = W * *ax;
    if (scrollView) scrollView->setPosition({x, scrollView->position().y});
    sp.set(k.leadX, x);
  }
  // The new anchor already marks the place at the view's top edge, so the offset from it starts at
  // 0.
  sp.set(k.leadY, 0);
  if (lineNode) lineNode->runAction(engine::ScaleTo::create(kZoomSeconds, target));
  // Without content there is no action whose end could clear the flag, and leaving it on would
  // block zooming and paging.
  if (!scrollView) {
    sp.flag(k.isScaleing, false);
    return;
  }
  // The flag is cleared at the end of the scaling. The callback reads the record anew, so it still
  // works if simpleParames was replaced meanwhile.
  scrollView->runAction(engine::Sequence::create(
      engine::ScaleTo::create(kZoomSeconds, target),
      engine::CallFunc::create([parame] { Params(parame).flag(keys().isScaleing, false); })));
}

// --- paths -----------------------------------------------------------------

namespace {

// Numeric text works too, so 2 and "2" both give shuyuan. Other values, 2.5 included, give an
// empty folder name rather than an error.
std::string folderWord(const Value& type) {
  static const char* const kWords[] = {"jc", "shuyuan", "danyuan", "guanyuan"};
  const auto n = adapt_detail::numberOf(type);
  for (int i = 1; i <= 4; ++i)
    if (n && *n == i) return kWords[i - 1];
  return "";
}

// A level that is neither number nor text leaves its place in the file name empty.
std::string levelText(const Value& lv) { return adapt_detail::textOf(lv).value_or(""); }

constexpr std::string_view kCapitalArt = "assetsRes/res/jingcheng/";

}  // namespace

std::string getJcItemBg(const Value& type, const Value& lv) {
  // Type 2 and level 3 give assetsRes/res/jingcheng/shuyuan/bglv3.jpg.
  return std::string(kCapitalArt) + folderWord(type) + "/bglv" + levelText(lv) + ".jpg";
}

std::string getJcItemBuild(const Value& type, const Value& lv, bool isBreak) {
  // Type 1 and level 4 give jc/itemlv4.png, or jc/itemlv4_B.png when isBreak is set.
  return std::string(kCapitalArt) + folderWord(type) + "/itemlv" + levelText(lv) +
         (isBreak ? "_B" : "") + ".png";
}

std::string getJcDisItemBg(const Value& type, const Value& lv) {
  // The key -1 is the banner's in addJCDisItems, so setDisFunc can pass its key straight on; the
  // type plays no part then.
  if (adapt_detail::numberOf(lv) == std::optional<double>(-1))
    return std::string(kCapitalArt) + "mainUi/bu.jpg";
  return std::string(kCapitalArt) + folderWord(type) + "/fglv" + levelText(lv) + ".jpg";
}

QUORIN_HELPERS(capital_view, QUORIN_HELPER(upScrollList), QUORIN_HELPER(jcAddScaleScrollNew),
               QUORIN_HELPER(getDataLine), QUORIN_HELPER(getTopAndButtomEndPy),
               QUORIN_HELPER(initJCScrollViewSize), QUORIN_HELPER(setJcScrollViewTouchEvent),
               QUORIN_HELPER(addLines), QUORIN_HELPER(addJCItems), QUORIN_HELPER(addJCDisItems),
               QUORIN_HELPER(setJcNoUseItem), QUORIN_HELPER(getJcItemBg),
               QUORIN_HELPER(getJcItemBuild), QUORIN_HELPER(getJcDisItemBg))

}  // namespace quorin::gameui
