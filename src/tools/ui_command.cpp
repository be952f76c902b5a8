// quorin ui [--list]: calls of the helper table from JSON lines.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <quorin/app/app.hpp>
#include <quorin/engine/bitmap_text.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/clipping_node.hpp>
#include <quorin/engine/draw_node.hpp>
#include <quorin/engine/edit_box.hpp>
#include <quorin/engine/label.hpp>
#include <quorin/engine/progress_bar.hpp>
#include <quorin/engine/rich_text.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/engine/text_field.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/gameui/layouts.hpp>
#include <quorin/stu/node_kinds.hpp>
#include <quorin/stu/tree_json.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value_json.hpp>

#include <quorin/tools/ui_calls.hpp>

#include "commands.hpp"

namespace quorin::tools {

namespace {

using Json = nlohmann::ordered_json;
using zero::Value;
namespace platform = engine::platform;

// Set-up errors take the form "where: what", for example "env.now: must be a whole number of
// seconds". Being [[noreturn]], it can end functions that return a value, as in nodeOfKind.
[[noreturn]] void bad(const std::string& where, const std::string& what) {
  throw Error(where + ": " + what);
}

// Compares the exact JSON type and hands the same reference back, so a check can be wrapped around
// a use. Numbers come in several JSON types, which is why they are checked with is_number and its
// kin instead.
const Json& need(const Json& j, Json::value_t type, const std::string& where, const char* what) {
  if (j.type() != type) bad(where, std::string("must be ") + what);
  return j;
}

// The text of a text-like node, or nullopt for another kind.
std::optional<std::string> textOf(const engine::Node& n) {
  // The casts are static, so each case must name the class that goes with its kind.
  switch (n.kind()) {
    case engine::NodeKind::Text:
      return static_cast<const engine::Text&>(n).string();
    case engine::NodeKind::BitmapText:
      return static_cast<const engine::BitmapText&>(n).string();
    case engine::NodeKind::TextField:
      return static_cast<const engine::TextField&>(n).string();
    case engine::NodeKind::Label:
      return static_cast<const engine::Label&>(n).string();
    case engine::NodeKind::EditBox:
      return static_cast<const engine::EditBox&>(n).text();
    case engine::NodeKind::RichText:
      return static_cast<const engine::RichText&>(n).plainText();
    default:
      return std::nullopt;
  }
}

void setText(engine::Node& n, const std::string& text, const std::string& where) {
  // Takes the kinds textOf reads except RichText, so "text" on a richText node ends in the error
  // below.
  switch (n.kind()) {
    case engine::NodeKind::Text:
      return static_cast<engine::Text&>(n).setString(text);
    case engine::NodeKind::BitmapText:
      return static_cast<engine::BitmapText&>(n).setString(text);
    case engine::NodeKind::TextField:
      return static_cast<engine::TextField&>(n).setString(text);
    case engine::NodeKind::Label:
      return static_cast<engine::Label&>(n).setString(text);
    case engine::NodeKind::EditBox:
      return static_cast<engine::EditBox&>(n).setText(text);
    default:
      bad(where, "a " + std::string(engine::kindName(n.kind())) + " has no text to set");
  }
}

// A fresh node of a kind name: the layout files' kinds, and the kinds the
// helpers make (a label of no font, an edit box of no size or background).
engine::Node::Ptr nodeOfKind(const Json& kind, const std::string& where) {
  // A kind that is not a text is read as an empty name, so that get does not throw a JSON error
  // without the key's place in it.
  const std::string name = kind.is_string() ? kind.get<std::string>() : std::string();
  // The layout files' kinds are tried first and win over a name listed below.
  if (auto k = stu::kindFromName(name)) return stu::makeNodeOfKind(*k);
  if (name == "richText") return engine::RichText::create();
  if (name == "editBox") return engine::EditBox::create({}, {});
  if (name == "progressBar") return engine::ProgressBar::create();
  if (name == "clippingNode") return engine::ClippingNode::create();
  if (name == "drawNode") return engine::DrawNode::create();
  if (name == "label") return engine::Label::createWithTTF("", "", 0);
  bad(where, "is not a node kind the environment makes");
}

double number(const Json& j, const std::string& where) {
  if (!j.is_number()) bad(where, "must be a number");
  return j.get<double>();
}

engine::Vec2 pair(const Json& j, const std::string& where) {
  // The size is checked before indexing. A bad element is reported with its index, for example
  // "env.screen[1]: must be a number".
  if (!j.is_array() || j.size() != 2) bad(where, "must be a list of two numbers");
  return {number(j[0], where + "[0]"), number(j[1], where + "[1]")};
}

// The frame names of an env file entry.
std::vector<std::string> frameNames(const Json& frames, const std::string& where) {
  need(frames, Json::value_t::array, where, "a list of frame names");
  std::vector<std::string> names;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].is_string()) bad(where + "[" + std::to_string(i) + "]", "must be a text");
    names.push_back(frames[i].get<std::string>());
  }
  return names;
}

// A text as the value rules write it ({"$bytes": ...} unless valid UTF-8).
Json textJson(const std::string& s) { return zero::toJsonValue(Value(s)); }
// A key as the value rules write keys ("$bytes:<hex>" unless valid UTF-8).
std::string keyText(const std::string& s) {
  // The digits come from the object textJson makes for the same bytes, so keys and values spell
  // bytes alike. That object has "$bytes" just when the text is not valid UTF-8, hence the test
  // first.
  return zero::isUtf8(s) ? s : "$bytes:" + textJson(s)["$bytes"].get<std::string>();
}
// A number as the value rules write it: a whole one without fraction.
Json numberJson(double d) {
  zero::JsonValueOptions o;
  o.markNonFinite = true;
  return zero::toJsonValue(Value(d), o);
}
Json lineList(const std::vector<std::string>& lines) {
  Json a = Json::array();
  for (const auto& l : lines) a.push_back(textJson(l));
  return a;
}

}  // namespace

// One call's environment and what it records.
class CallEnv {
 public:
  explicit CallEnv(const platform::PlatformOptions& options) : env_(options) {
    app().modules().setStandInsForMissing(true);  // a module nobody holds is made as a stand-in
  }

  gameui::Environment& env() { return env_; }
  app::App& app() { return env_.app(); }

  void setUp(const Json& e) {
    // The keys are applied in the order the object holds them, which for ordered_json is the order
    // of the input, not that of the table.
    for (const auto& [key, v] : e.items()) {
      const EnvKey* row = nullptr;
      for (const EnvKey& r : envKeys())
        if (key == r.key) row = &r;
      if (!row) bad("env." + key, "is not a key of the environment");
      // A row without a setter is a known key that the UiCallEnv constructor has already read, so
      // it is accepted and passed over.
      if (row->set) (this->*(row->set))(v, "env." + key);
    }
    // Checked after the loop because "nodes" and "callbacks" may come in either order. A shared
    // name would make "$name" ambiguous: resolve looks among the nodes first.
    for (const auto& [name, f] : callbacks_)
      if (node(name)) bad("env.callbacks", "\"" + name + "\" is also a node of env.nodes");
  }

  // A key of "env" and what sets it up; no setter for the keys read before
  // the environment is made (the zone and the seed).
  struct EnvKey {
    std::string_view key;
    // Null for a key that is accepted here but handled elsewhere; setUp tests it before the call.
    void (CallEnv::*set)(const Json&, const std::string&);
  };
  // In the order of the format's table.
  static std::span<const EnvKey> envKeys();

 private:
  // The setters of the env keys, each given the value and where it is.
  void setCheckSkin(const Json& v, const std::string& where) {
    // At least one character and nothing but digits: "007" passes, while an empty text, "-5" and
    // "1.5" do not.
    const bool digits = v.is_string() && !v.get<std::string>().empty() &&
                        v.get<std::string>().find_first_not_of("0123456789") == std::string::npos;
    if (!(v.is_number() || digits || v.is_null() || v == Json(false)))
      bad(where, "must be a number, a text of digits, false or null");
    app().config().checkSkin = value(v, where);
  }
  void setSwitch(const Json& v, const std::string& where) {
    // The plain SwitchProxy interface is not enough here: `switches` is reached through the
    // in-memory class that proxy() casts to.
    auto& sw = proxy<app::MemorySwitchProxy, app::SwitchProxy>();
    for (const auto& [name, s] : object(v, where).items())
      sw.switches[name] = value(s, where + "." + name);
  }
  void setIsNewVip(const Json& v, const std::string& where) {
    proxy<app::MemorySwitchProxy, app::SwitchProxy>().newVip = value(v, where);
  }
  void setUser(const Json& v, const std::string& where) {
    proxy<app::MemoryPlayerProxy, app::PlayerProxy>().userRecord = value(v, where);
  }
  void setBanben(const Json& v, const std::string& where) {
    proxy<app::MemoryPlayerProxy, app::PlayerProxy>().banbenRecord = value(v, where);
  }
  void setConf(const Json& v, const std::string& where) {
    // Two levels: the outer key picks the sheet and the inner one the row, so {"a": {"3": R}} puts
    // R at conf["a"] under the id "3".
    auto& player = proxy<app::MemoryPlayerProxy, app::PlayerProxy>();
    for (const auto& [sheet, rows] : object(v, where).items())
      rowsInto(player.conf[sheet], rows, where + "." + sheet);
  }
  void setHeadConf(const Json& v, const std::string& where) {
    rowsInto(proxy<app::MemoryPlayerProxy, app::PlayerProxy>().headConf, v, where);
  }
  void setFrameConf(const Json& v, const std::string& where) {
    rowsInto(proxy<app::MemoryPlayerProxy, app::PlayerProxy>().frameConf, v, where);
  }
  void setServantDress(const Json& v, const std::string& where) {
    rowsInto(proxy<app::MemoryServantProxy, app::ServantProxy>().dressed, v, where);
  }
  void setWifeDress(const Json& v, const std::string& where) {
    rowsInto(proxy<app::MemoryWifeProxy, app::WifeProxy>().dressed, v, where);
  }
  void setDress(const Json& v, const std::string& where) {
    auto& dress = proxy<app::MemoryDressProxy, app::DressProxy>();
    for (const auto& [side, rows] : object(v, where).items()) {
      if (side == "servant")
        rowsInto(dress.servantDress, rows, where + ".servant");
      else if (side == "wife")
        rowsInto(dress.wifeDress, rows, where + ".wife");
      else
        bad(where + "." + side, "must be \"servant\" or \"wife\"");
    }
  }
  void setUniverse(const Json& v, const std::string& where) {
    rowsInto(proxy<app::MemoryUniverseProxy, app::UniverseProxy>().items, v, where);
  }
  void setAwards(const Json& v, const std::string& where) {
    // The list is checked on the JSON side, before value() turns it into a script value, so that
    // the error can name the key.
    need(v, Json::value_t::array, where, "a list");
    proxy<app::MemoryAwardProxy, app::AwardProxy>().list = value(v, where);
  }
  void setUid(const Json& v, const std::string& where) {
    app().facade().serverinfo().uid = value(v, where);
  }
  void setStorage(const Json& v, const std::string& where) {
    for (const auto& [k, b] : object(v, where).items()) {
      if (!b.is_boolean()) bad(where + "." + k, "must be true or false");
      env_.platform().storage().setBool(k, b.get<bool>());
    }
  }
  void setLang(const Json& v, const std::string& where) {
    for (const auto& [k, t] : object(v, where).items()) {
      if (!t.is_string()) bad(where + "." + k, "must be a text");
      app().languagePack().set(k, t.get<std::string>());
    }
  }
  void setScripts(const Json& v, const std::string& where) {
    for (const auto& [path, forms] : object(v, where).items()) {
      need(forms, Json::value_t::array, where + "." + path, "a list of forms");
      // The list is folded into two flags, so order and repeats do not matter: ["compiled"] gives
      // source = false and compiled = true. An empty list registers the path with both false.
      bool source = false, compiled = false;
      for (const auto& f : forms) {
        if (f == "source")
          source = true;
        else if (f == "compiled")
          compiled = true;
        else
          bad(where + "." + path, "forms are \"source\" and \"compiled\"");
      }
      app().modules().setScript(path, source, compiled);
    }
  }
  void setLayouts(const Json& v, const std::string& where) {
    need(v, Json::value_t::array, where, "a list of module paths");
    for (const auto& m : v) {
      if (!m.is_string()) bad(where, "must hold texts");
      app().modules().addStandIn(m.get<std::string>());
    }
  }
  void setNow(const Json& v, const std::string& where) {
    // Refuses fractions but not negative numbers, so a moment before the epoch can be set.
    if (!v.is_number_integer()) bad(where, "must be a whole number of seconds");
    // defaultTime() may give null; the value then has no effect.
    if (auto* t = env_.platform().defaultTime()) t->setNow(v.get<std::int64_t>());
  }
  void setScreen(const Json& v, const std::string& where) {
    const engine::Vec2 s = pair(v, where);
    // The size limits are setVisibleSize's own; its error is raised again with the env key in
    // front.
    try {
      env_.context().setVisibleSize({s.x, s.y});
    } catch (const Error& e) {
      bad(where, e.what());
    }
  }
  void setNodes(const Json& v, const std::string& where) {
    // Every node is made before a parent is looked up, so a node may name a parent that comes
    // later in the object.
    for (const auto& [name, desc] : object(v, where).items())
      nodes_.emplace_back(name, makeNode(desc, name, where + "." + name));
    for (const auto& [name, desc] : v.items()) {
      if (!desc.contains("parent")) continue;
      const Json& p = desc["parent"];
      if (!p.is_string()) bad(where + "." + name + ".parent", "must be a node name");
      // Looks the parent up by its key in env.nodes. A "name" in the description changes the
      // node's own name but not this lookup.
      const auto parent = node(p.get<std::string>());
      if (!parent) bad(where + "." + name + ".parent", "names no node of env.nodes");
      try {
        parent->addChild(node(name));
      } catch (const Error& e) {
        bad(where + "." + name + ".parent", e.what());
      }
    }
    // The nodes run in the scene, so that their actions and updates step.
    for (const auto& [name, n] : nodes_)
      if (!n->parent()) env_.context().scene()->addChild(n);
    // Keeps the text-like nodes for texts() and checkFrames. Nested children are not in nodes_, so
    // their texts are not recorded per frame.
    for (const auto& [name, n] : nodes_)
      if (textOf(*n)) textNodes_.emplace_back(name, n);
  }
  void setCallbacks(const Json& v, const std::string& where) {
    need(v, Json::value_t::array, where, "a list of names");
    for (const auto& n : v) {
      if (!n.is_string()) bad(where, "must hold texts");
      const std::string name = n.get<std::string>();
      // A second callback of the same name would be out of reach, since callback() returns the
      // first match, and calls() would merge both counts under one key.
      if (!callback(name).isNil()) bad(where, "names \"" + name + "\" twice");
      // Shared by counts_ and the function itself, so a callback that something still holds after
      // the CallEnv is gone has a counter to add to.
      auto count = std::make_shared<int>(0);
      counts_.emplace_back(name, count);
      callbacks_.emplace_back(name, zero::Function::make([count](std::span<const Value>) {
                                ++*count;
                                return std::vector<Value>{};
                              }));
    }
  }
  void setAdvanceFrames(const Json& v, const std::string& where) {
    // The type test must come first, as get throws on a text. An unsigned value past the int64
    // range turns negative in get and is refused here as well.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0)
      bad(where, "must be a whole number from 0");
    if (v.get<std::int64_t>() > kMaxUiFrames)
      bad(where, "must be at most " + std::to_string(kMaxUiFrames) + " (an hour)");
    advanceFrames_ = v.get<std::int64_t>();
  }

 public:
  /// The arguments: "$name" texts, anywhere in them, become the env's node
  /// or callback of that name.
  std::vector<Value> arguments(const Json& args) {
    std::vector<Value> out;
    // Forgets the names of an earlier call, so that explain speaks of the latest arguments.
    unresolved_.clear();
    for (std::size_t i = 0; i < args.size(); ++i) {
      out.push_back(resolve(value(args[i], "args[" + std::to_string(i) + "]")));
      // A text that still starts with "$" after resolve matched no node and no callback. It is
      // passed on as it is and noted for explain. Texts left inside tables are not noted.
      if (auto t = out.back().asText(); t && t->starts_with("$"))
        unresolved_.emplace_back(i, std::string(*t));
    }
    return out;
  }

  /// An error of the call, with a note where it is about an argument given
  /// as "$name" that names nothing: `first` is the argument number of args[0].
  std::string explain(std::string error, std::size_t first) const {
    for (const auto& [i, text] : unresolved_) {
      // The helper's message is searched for the argument's number. With first = 2, args[1] is
      // looked for as "argument 3 ". The trailing space keeps "argument 1 " from matching
      // "argument 12 ".
      if (error.find("argument " + std::to_string(i + first) + " ") == std::string::npos) continue;
      error += " (\"" + text + "\" refers to nothing: no node of env.nodes or callback of " +
               "env.callbacks is named \"" + text.substr(1) + "\")";
    }
    return error;
  }

  // Members come out in the order they are assigned, as Json is an ordered_json. Writing changes
  // nothing in the environment; the frames have been stepped by the time runUiCall gets here.
  Json output(const gameui::Results& returns, const std::vector<Value>& args) {
    Json o = Json::object();
    Json r = Json::array();
    for (const Value& v : returns) r.push_back(toJson(v, false));
    o["returns"] = r;
    o["console"] = lineList(env_.consoleLines());
    o["trace"] = lineList(env_.traceLines());
    o["views_made"] = lineList(app().viewsMade());
    o["layouts_made"] = lineList(app().modules().made());
    Json cmds = Json::array();
    for (const auto& c : app().facade().commands()) {
      // One flat list per command, the name first and its arguments after it: [name, a, b].
      Json one = Json::array({c.name});
      for (const Value& a : c.args) one.push_back(toJson(a, false));
      cmds.push_back(one);
    }
    o["commands"] = cmds;
    Json after = Json::object();
    after["checkSkin"] = toJson(app().config().checkSkin, false);
    // Read through the AwardProxy interface rather than the in-memory class, so no cast that could
    // fail is needed here.
    after["awards"] = toJson(app().facade().proxy<app::AwardProxy>().awards(), false);
    Json storage = Json::object();
    for (const auto& [k, b] : env_.platform().storage().entries()) storage[keyText(k)] = b;
    after["storage"] = storage;
    o["env_after"] = after;
    Json argsAfter = Json::array();
    // Written by name: an env node among the arguments appears as "$name", and its full tree is
    // found once under "nodes".
    for (const Value& a : args) argsAfter.push_back(toJson(a, true));
    o["args_after"] = argsAfter;
    Json nodes = Json::object();
    for (const auto& [name, n] : nodes_) {
      Json tree = stu::treeToJson(*n);
      Json values = Json::object();
      // The node's attached values join its tree under "values". Nil ones are left out, and a
      // value that is itself an env node is written as "$name", which keeps nodes that refer to
      // each other from nesting.
      for (const auto& [k, v] : n->values())
        if (!v.isNil()) values[keyText(k)] = toJson(v, true);
      tree["values"] = values;
      nodes[name] = std::move(tree);
    }
    o["nodes"] = nodes;
    o["calls"] = calls();
    return o;
  }

  // -1 and 0 differ for the caller: neither steps a frame, but 0 still yields an empty "frames"
  // list while -1 yields no such member.
  std::int64_t advanceFrames() const { return advanceFrames_; }

  /// The env node or callback of that name, or null / nil.
  engine::Node::Ptr node(const std::string& name) const {
    // Compares the env.nodes keys, not the names the nodes carry. setNodes depends on this while
    // it links parents.
    for (const auto& [n, p] : nodes_)
      if (n == name) return p;
    return nullptr;
  }
  Value callback(const std::string& name) const {
    for (const auto& [c, f] : callbacks_)
      if (c == name) return f;
    // A default Value is nil, which callers test with isNil to learn that the name is free or
    // unknown.
    return Value();
  }

  Json calls() const {
    Json c = Json::object();
    // Reads the counters as they stand now, so an entry made in a frame holds the total since
    // set-up, not the calls of that frame.
    for (const auto& [name, count] : counts_) c[name] = *count;
    return c;
  }
  Json texts() const {
    Json t = Json::object();
    // The optional holds a value because setNodes put a node in textNodes_ only after textOf gave
    // a text for it.
    for (const auto& [name, n] : textNodes_) t[name] = *textOf(*n);
    return t;
  }
  /// Each env node's position, scale, rotation-skew, opacity and visibility.
  Json motion() const {
    Json m = Json::object();
    for (const auto& [name, n] : nodes_) {
      const engine::Vec2 p = n->position(), r = n->rotationSkew();
      // These five members per node are the 5 that checkFrames reckons with; adding one here means
      // changing the factor there.
      m[name] = Json{{"position", {numberJson(p.x), numberJson(p.y)}},
                     {"scale", {numberJson(n->scaleX()), numberJson(n->scaleY())}},
                     {"rotationSkew", {numberJson(r.x), numberJson(r.y)}},
                     {"opacity", n->opacity()},
                     {"visible", n->isVisible()}};
    }
    return m;
  }

  /// Checks that the frames fit what one call may record (kMaxUiFrameEntries).
  void checkFrames(bool withMotion) const {
    const auto motionNodes = withMotion ? static_cast<std::int64_t>(nodes_.size()) : 0;
    // Entries per frame: the frame itself, one per text, one per callback and five per moving
    // node. With 2 nodes, 1 of them a text, 1 callback and motion that is 1 + 1 + 1 + 10 = 13, so
    // 100 frames need 1300.
    const std::int64_t each = 1 + static_cast<std::int64_t>(textNodes_.size()) +
                              static_cast<std::int64_t>(counts_.size()) + 5 * motionNodes;
    // Absent (-1) and zero frames pass at once. setAdvanceFrames has already capped the count,
    // which keeps the product small.
    if (advanceFrames_ > 0 && advanceFrames_ * each > kMaxUiFrameEntries)
      bad("env.advance_frames",
          std::to_string(advanceFrames_) + " frames of " + std::to_string(each) +
              " entries each (the frame, " + std::to_string(textNodes_.size()) + " texts, " +
              std::to_string(counts_.size()) + " callbacks" +
              (withMotion ? ", 5 for each of " + std::to_string(motionNodes) + " nodes" : "") +
              ") pass the " + std::to_string(kMaxUiFrameEntries) + " entries a call may record");
  }

 private:
  template <class Memory, class Interface>
  Memory& proxy() {
    // The setters write to fields of the in-memory class. The pointer form of dynamic_cast gives
    // null when another implementation is installed, and that becomes an Error rather than a wrong
    // cast.
    auto* p = dynamic_cast<Memory*>(&app().facade().proxy<Interface>());
    if (!p) throw Error("env: the proxy was replaced by the host");
    return *p;
  }

  static const Json& object(const Json& j, const std::string& where) {
    return need(j, Json::value_t::object, where, "an object");
  }
  static Value value(const Json& j, const std::string& where) {
    return zero::fromJsonValue(j, where);
  }
  static void rowsInto(app::RowsById& rows, const Json& j, const std::string& where) {
    // Rows are stored one id at a time, so an id already present is replaced and the others stay.
    // The id joins the place in errors, for example "env.headConf.7".
    for (const auto& [id, row] : object(j, where).items()) rows[id] = value(row, where + "." + id);
  }

  void files(const Json& v, const std::string& where) {
    need(v, Json::value_t::array, where, "a list");
    auto& fs = env_.files();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      const Json& f = v[i];
      // The short form: a bare text is a path with neither size nor content given.
      if (f.is_string()) {
        fs.addFile(f.get<std::string>());
        continue;
      }
      object(f, at);
      // Checked before the other keys are walked, since "size" and "frames" both use the path
      // wherever it stands in the entry.
      if (!f.contains("path") || !f["path"].is_string()) bad(at, "needs a \"path\" text");
      const std::string path = f["path"].get<std::string>();
      platform::DefaultFileService::MemoryFile file;
      for (const auto& [k, x] : f.items()) {
        if (k == "path") continue;
        if (k == "size") {
          const engine::Vec2 s = pair(x, at + ".size");
          file.pixelSize = engine::Size{s.x, s.y};
          // The size goes to two places: the file entry and the texture store, each of which keeps
          // its own record of it.
          env_.context().textures().setPixelSize(path, *file.pixelSize);
        } else if (k == "frames") {
          // The path is passed along because the atlas names its image after its own file name.
          file.content = atlasPlist(frameNames(x, at + ".frames"), path);
        } else {
          bad(at + "." + k, "is not a key of a file entry");
        }
      }
      // Added last, once all keys have been read, because the entry is moved away here.
      fs.addFile(path, std::move(file));
    }
  }

  engine::Node::Ptr makeNode(const Json& desc, const std::string& name, const std::string& where) {
    object(desc, where);
    // Counted before the node is made, so the limit also holds for descriptions that nest.
    countNodes(1, where);
    auto n =
        desc.contains("kind") ? nodeOfKind(desc["kind"], where + ".kind") : engine::Node::create();
    // The env key is the default name; a "name" in the description replaces it in the loop below.
    n->setName(name);
    for (const auto& [key, v] : desc.items()) {
      const std::string at = where + "." + key;
      // "kind" was used above, and "parent" is left to setNodes, which links once all nodes exist.
      if (key == "kind" || key == "parent") continue;
      if (key == "name") {
        if (!v.is_string()) bad(at, "must be a text");
        n->setName(v.get<std::string>());
      } else if (key == "width") {
        // One side is set and the other kept, so the order does not matter: width 40 and then
        // height 20 passes through (40, old height) to (40, 20). "x" and "y" work the same way.
        n->setContentSize({number(v, at), n->contentSize().height});
      } else if (key == "height") {
        n->setContentSize({n->contentSize().width, number(v, at)});
      } else if (key == "x") {
        n->setPosition({number(v, at), n->position().y});
      } else if (key == "y") {
        n->setPosition({n->position().x, number(v, at)});
      } else if (key == "anchor") {
        n->setAnchorPoint(pair(v, at));
      } else if (key == "scale") {
        const engine::Vec2 s = pair(v, at);
        n->setScale(s.x, s.y);
      } else if (key == "visible") {
        if (!v.is_boolean()) bad(at, "must be true or false");
        n->setVisible(v.get<bool>());
      } else if (key == "text") {
        if (!v.is_string()) bad(at, "must be a text");
        setText(*n, v.get<std::string>(), at);
      } else if (key == "children") {
        if (v.is_number_integer() && v.get<std::int64_t>() >= 0) {
          // The whole count is charged before the loop, so a huge number is refused before a
          // single child is made.
          countNodes(v.get<std::int64_t>(), at);
          for (std::int64_t i = 0; i < v.get<std::int64_t>(); ++i)
            n->addChild(engine::Node::create());
        } else if (v.is_array()) {
          for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string cw = at + "[" + std::to_string(i) + "]";
            // contains gives false for an element that is not an object; makeNode then reports
            // that element itself.
            if (v[i].contains("parent"))
              bad(cw + ".parent", "a nested node has its parent already");
            // Nested nodes get an empty name unless they bring a "name", and they do not enter
            // nodes_, so "$name" cannot refer to them. For a call read from a line, the depth of
            // this recursion is bounded by the parser's nesting limit.
            n->addChild(makeNode(v[i], "", cw));
          }
        } else {
          bad(at, "must be a count or a list of nodes");
        }
      } else {
        bad(at, "is not a key of a node");
      }
    }
    return n;
  }

  // Counts nodes env.nodes makes, within kMaxUiNodes.
  void countNodes(std::int64_t n, const std::string& where) {
    // Written as a subtraction so that a count near the int64 limit cannot overflow a sum. made_
    // never passes kMaxUiNodes, so the right side is at least 0: with 10 nodes left, 10 passes and
    // 11 is refused.
    if (n > kMaxUiNodes - made_)
      bad(where, "would make more than the " + std::to_string(kMaxUiNodes) +
                     " nodes env.nodes may make in one call");
    made_ += n;
  }

  Value resolve(const Value& v) {
    if (auto t = v.asText(); t && t->starts_with("$")) {
      const std::string name(t->substr(1));
      // A node wins over a callback; setUp has made sure that no name belongs to both.
      if (auto n = node(name)) return Value(n);
      if (Value f = callback(name); !f.isNil()) return f;
      // An unknown name is no error here: the text stays, and arguments() notes it when it is an
      // argument of its own.
      return v;
    }
    if (zero::Table* t = v.asTable()) {
      // Changes are gathered first and applied after the walk, so the table is not altered while
      // it is being iterated. Values are resolved but keys are not.
      std::vector<std::pair<Value, Value>> changed;
      for (const auto& e : *t) {
        Value r = resolve(e.value);
        // A nested table is changed in place and comes back equal to itself, so only replaced
        // texts are gathered.
        if (!(r == e.value)) changed.emplace_back(e.key, std::move(r));
      }
      for (auto& [k, r] : changed) t->set(k, std::move(r));
    }
    return v;
  }

  // The name an argument's node or callback has in the environment, or "".
  std::string envName(const Value& v) const {
    // Compares identity, not names or contents: another node that carries the same name does not
    // count as the env's own.
    if (auto o = v.asObject()) {
      for (const auto& [n, p] : nodes_)
        if (p == o) return n;
    }
    if (const zero::Function* f = v.asFunction()) {
      for (const auto& [c, g] : callbacks_)
        if (g.asFunction() == f) return c;
    }
    return "";
  }

  Json nodeJson(const std::shared_ptr<engine::Node>& n) const {
    Json j = Json::object();
    j["$node"] = stu::treeToJson(*n);
    for (const auto& h : env_.app().modules().madeHandles()) {
      bool inside = false;
      // Climbs from the node itself to the top, so the root of a layout is inside it too.
      for (const engine::Node* p = n.get(); p; p = p->parent())
        if (p == h->root().get()) inside = true;
      if (!inside) continue;
      std::string member = n == h->root() ? "root" : n->name();
      // A key of the layout's result that leads to this very node is preferred to the node's own
      // name, which need not match it.
      if (auto result = gameui::layoutResult(*h))
        for (const std::string& key : result->nodeKeys())
          if (result->node(key) == n) member = key;
      j["$layout"] = h->module();
      j["$member"] = member;
      // The first made layout that holds the node decides; later ones are not looked at.
      break;
    }
    return j;
  }

  Json toJson(const Value& v, bool byName) const {
    zero::JsonValueOptions o;
    o.markCycles = true;
    o.markNonFinite = true;
    o.bytesKeys = true;
    o.maxDepth = zero::kMaxJsonDepth;
    // The lambdas capture by reference, which holds because `o` is used up before this method
    // returns.
    o.object = [&](const std::shared_ptr<zero::Object>& obj) -> Json {
      if (byName) {
        const std::string n = envName(Value(obj));
        if (!n.empty()) return "$" + n;
      }
      // Tried from the richest form down: a node with its tree, a layout handle, a view, and last
      // any other object by its type name.
      if (auto node = std::dynamic_pointer_cast<engine::Node>(obj)) return nodeJson(node);
      if (auto h = std::dynamic_pointer_cast<app::LayoutHandle>(obj))
        return Json{{"$layout", h->module()}};
      if (auto view = std::dynamic_pointer_cast<app::View>(obj))
        return Json{{"$view", view->name()}};
      return Json{{"$object", std::string(obj->typeName())}};
    };
    o.function = [&](const zero::Function& f) -> Json {
      // Functions are matched by address and named for both settings of `byName`.
      for (const auto& [c, g] : callbacks_)
        if (g.asFunction() == &f) return "$" + c;
      return Json{{"$function", true}};
    };
    return zero::toJsonValue(v, o);
  }

  // Declared first and so destroyed last: the nodes and functions held below are let go while the
  // environment still exists.
  gameui::Environment env_;
  std::vector<std::pair<std::string, engine::Node::Ptr>> nodes_;
  std::vector<std::pair<std::string, Value>> callbacks_;
  // Filled side by side with callbacks_, each counter shared with the function that adds to it.
  std::vector<std::pair<std::string, std::shared_ptr<int>>> counts_;
  std::vector<std::pair<std::string, engine::Node::Ptr>> textNodes_;
  std::vector<std::pair<std::size_t, std::string>> unresolved_;
  // Nodes made so far for env.nodes, nested and counted children included.
  std::int64_t made_ = 0;
  std::int64_t advanceFrames_ = -1;
};

std::span<const CallEnv::EnvKey> CallEnv::envKeys() {
  // Static, so the span handed out stays valid for the whole run. A key missing here is refused by
  // setUp, even if code elsewhere reads it.
  static constexpr EnvKey keys[] = {
      {"checkSkin", &CallEnv::setCheckSkin},
      {"switch", &CallEnv::setSwitch},
      {"isNewVip", &CallEnv::setIsNewVip},
      {"user", &CallEnv::setUser},
      {"banben", &CallEnv::setBanben},
      {"conf", &CallEnv::setConf},
      {"headConf", &CallEnv::setHeadConf},
      {"frameConf", &CallEnv::setFrameConf},
      {"servantDress", &CallEnv::setServantDress},
      {"wifeDress", &CallEnv::setWifeDress},
      {"dress", &CallEnv::setDress},
      {"universe", &CallEnv::setUniverse},
      {"awards", &CallEnv::setAwards},
      {"uid", &CallEnv::setUid},
      {"storage", &CallEnv::setStorage},
      {"lang", &CallEnv::setLang},
      {"files", &CallEnv::files},
      {"scripts", &CallEnv::setScripts},
      {"layouts", &CallEnv::setLayouts},
      {"tz", nullptr},
      {"now", &CallEnv::setNow},
      {"seed", nullptr},
      {"screen", &CallEnv::setScreen},
      {"nodes", &CallEnv::setNodes},
      {"callbacks", &CallEnv::setCallbacks},
      {"advance_frames", &CallEnv::setAdvanceFrames},
  };
  return keys;
}

std::vector<std::string_view> uiEnvKeys() {
  std::vector<std::string_view> keys;
  // The views point at the literals of the static table, so callers may keep them.
  for (const auto& row : CallEnv::envKeys()) keys.push_back(row.key);
  return keys;
}

namespace {

// Through textJson, so a message that is not valid UTF-8 becomes a "$bytes" object instead of a
// text.
Json errorLine(const std::string& message) { return Json{{"error", textJson(message)}}; }

}  // namespace

std::string atlasPlist(const std::vector<std::string>& frames, const std::string& path) {
  auto escape = [](const std::string& s) {
    std::string out;
    // Each character is looked at once, so an "&" that an escape brings in is not escaped again:
    // "a&b<c" becomes "a&amp;b&lt;c".
    for (char c : s) {
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else
        out += c;
    }
    return out;
  };
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "<key>frames</key>\n<dict>\n";
  for (const std::string& name : frames)
    x += "<key>" + escape(name) +
         "</key>\n<dict><key>frame</key><string>{{0,0},{1,1}}</string>"
         "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
         "<key>sourceSize</key><string>{1,1}</string></dict>\n";
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  // "ui/a.plist" gives "a.plist" and then "a.png".
  std::string texture = path.substr(path.rfind('/') + 1);  // beside the atlas
  if (texture.ends_with(".plist")) texture.replace(texture.size() - 6, 6, ".png");
  x += "</dict>\n<key>metadata</key>\n<dict><key>format</key><integer>2</integer>"
       "<key>textureFileName</key><string>" +
       escape(texture) + "</string></dict>\n</dict>\n</plist>\n";
  return x;
}

UiCallEnv::UiCallEnv(const Json& env) {
  if (!env.is_object()) throw Error("\"env\" must be an object");
  // The zone and the seed are gathered first because the CallEnv constructor needs them to build
  // its environment; setUp would be too late.
  platform::PlatformOptions options;
  if (env.contains("tz")) {
    if (!env["tz"].is_string()) throw Error("env.tz: must be a zone name");
    options.zone = env["tz"].get<std::string>();
  }
  if (env.contains("seed")) {
    // The parser gives whole numbers from 0 the unsigned type, so -1 and 1.5 fail. A value built
    // in code from a signed int does not have that type and is refused too.
    if (!env["seed"].is_number_unsigned()) throw Error("env.seed: must be a whole number from 0");
    options.seed = env["seed"].get<std::uint64_t>();
  }
  // When setUp throws, so does this constructor, and impl_ is destroyed with whatever had been
  // set. A half-built environment never reaches a caller.
  impl_ = std::make_unique<CallEnv>(options);
  impl_->setUp(env);
}

// Defined here, where CallEnv is complete: the unique_ptr needs the full type to delete it.
UiCallEnv::~UiCallEnv() = default;

gameui::Environment& UiCallEnv::environment() { return impl_->env(); }
engine::Node::Ptr UiCallEnv::node(const std::string& name) const { return impl_->node(name); }
zero::Value UiCallEnv::callback(const std::string& name) const { return impl_->callback(name); }
std::vector<zero::Value> UiCallEnv::arguments(const Json& args) { return impl_->arguments(args); }

Json runUiCall(std::string_view line) { return runUiCall(line, *gameui::HelperTable::get()); }

// Checks the call from the outside in, builds the environment, calls the helper, steps the frames
// and writes the result. Faults up to the set-up return an error object alone; from the call on,
// an error is kept and joined to the output.
Json runUiCall(std::string_view line, const gameui::HelperTable& table) {
  Json call;
  try {
    // The nesting is bounded while parsing, before anything walks the tree.
    call = Json::parse(line, [](int depth, Json::parse_event_t event, Json&) {
      // The outermost array or object starts at depth 0, so exactly kMaxUiLineDepth levels are let
      // through. The walks that recurse over the tree later rely on this bound.
      if ((event == Json::parse_event_t::object_start ||
           event == Json::parse_event_t::array_start) &&
          depth >= kMaxUiLineDepth)
        throw Error("the line nests arrays and objects deeper than " +
                    std::to_string(kMaxUiLineDepth) + " levels");
      return true;
    });
  } catch (const nlohmann::json::exception& e) {
    // Covers the parser's own errors. The Error thrown by the callback is of another type and is
    // caught below, with its message unchanged.
    return errorLine(std::string("the line is not JSON: ") + e.what());
  } catch (const Error& e) {
    return errorLine(e.what());
  }
  if (!call.is_object()) return errorLine("a call must be a JSON object");
  for (const auto& [k, v] : call.items())
    if (k != "fn" && k != "args" && k != "env" && k != "method" && k != "motion")
      return errorLine("\"" + k + "\" is not a key of a call");
  if (!call.contains("fn") || !call["fn"].is_string())
    return errorLine("the call needs \"fn\", a text");
  const std::string fn = call["fn"].get<std::string>();
  // Asked before the environment is built, so a misspelt helper name costs no set-up.
  if (!table.find(fn)) return errorLine("UICommon has no helper \"" + fn + "\"");
  // Static because `member` returns references: a default made on the spot would be gone before it
  // is used.
  static const Json kNoArgs = Json::array(), kNoEnv = Json::object(), kFalse = false;
  const auto member = [&call](const char* key, const Json& absent) -> const Json& {
    const auto it = call.find(key);
    return it == call.end() ? absent : *it;
  };
  const Json& args = member("args", kNoArgs);
  if (!args.is_array()) return errorLine("\"args\" must be a list");
  const Json& env = member("env", kNoEnv);
  if (!env.is_object()) return errorLine("\"env\" must be an object");
  const Json& method = member("method", kFalse);
  if (!method.is_boolean()) return errorLine("\"method\" must be true or false");
  const Json& motion = member("motion", kFalse);
  if (!motion.is_boolean()) return errorLine("\"motion\" must be true or false");
  const bool withMotion = motion.get<bool>();
  if (withMotion && !env.contains("advance_frames"))
    return errorLine("\"motion\" is recorded in the frames: the call needs env.advance_frames");

  // Declared before argv and returns, so it is destroyed after them: the values that refer to its
  // nodes go first.
  std::unique_ptr<UiCallEnv> holder;
  std::vector<Value> argv;
  try {
    holder = std::make_unique<UiCallEnv>(env);
    // Done before the helper runs, so a call whose frames could not be recorded has no effects at
    // all.
    holder->impl().checkFrames(withMotion);
    argv = holder->arguments(args);
  } catch (const std::exception& e) {
    return errorLine(e.what());
  }
  CallEnv* ce = &holder->impl();

  gameui::Results returns;
  std::string error;
  try {
    returns = method.get<bool>() ? table.callMethod(fn, argv) : table.call(fn, argv);
  } catch (const std::exception& e) {
    // The error is kept and the output still written, showing the state in which the call stopped.
    // In a method call the list's first entry counts as argument 2, otherwise as argument 1.
    error = ce->explain(e.what(), method.get<bool>() ? 2 : 1);
  }
  Json frames = Json::array();
  if (error.empty()) {
    try {
      for (std::int64_t k = 1; k <= ce->advanceFrames(); ++k) {
        // The step comes before the recording, so the entry of frame 1 shows the state after one
        // step, not the state the call left.
        ce->env().context().clock().stepFrames(1);
        Json entry{{"frame", k}, {"texts", ce->texts()}, {"calls", ce->calls()}};
        if (withMotion) entry["motion"] = ce->motion();
        // Entries are added one by one, so when a later step throws, the frames before it stay in
        // the output beside the error.
        frames.push_back(std::move(entry));
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  Json out;
  try {
    out = ce->output(returns, argv);
    // Written for 0 as well, as an empty list. After a failed call that asked for frames, the list
    // is there but empty.
    if (ce->advanceFrames() >= 0) out["frames"] = std::move(frames);
  } catch (const std::exception& e) {
    return errorLine(std::string("the call's results cannot be written: ") + e.what());
  }
  // Added last, so "error" stands at the end of the object, after the results.
  if (!error.empty()) out["error"] = textJson(error);
  return out;
}

namespace {

// Whether a line holds nothing but spaces, tabs and carriage returns.
bool isBlank(std::string_view s) { return s.find_first_not_of(" \t\r") == s.npos; }

// Lines of a source of bytes, each at most kMaxUiLineBytes long; a longer
// line is read past without being kept.
class LineReader {
 public:
  // Reads up to n bytes: how many, 0 at the end of input, -1 on a read error.
  using Source = std::function<std::ptrdiff_t(char*, std::size_t)>;
  // TooLong and Failed leave nothing usable in the line; after TooLong the reader stands at the
  // next line and can go on.
  enum class Got { Line, TooLong, End, Failed };

  // The buffer holds 65,536 bytes. A line may span several refills, so its length is bound by
  // kMaxUiLineBytes and not by this size.
  explicit LineReader(Source source) : source_(std::move(source)), buffer_(std::size_t{1} << 16) {}

  // The next line, without its newline. A too long line that is blank
  // comes as an empty Line. A line cut short by a read error is dropped.
  Got next(std::string& line) {
    line.clear();
    bool started = false, tooLong = false, blank = true;
    for (;;) {
      // Refilled only when every byte has been used up, which is why a refill can start again at
      // 0.
      if (pos_ == end_) {
        if (!done_) {
          const std::ptrdiff_t n = source_(buffer_.data(), buffer_.size());
          if (n > 0) {
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
            continue;
          }
          // Remembered, so that a source that has ended or failed is not read again by later
          // calls.
          done_ = true;
          failed_ = n < 0;
        }
        if (failed_) return Got::Failed;
        // Nothing read since the last newline means no further line: "a\n" gives one line and then
        // End, and so does "a" without a newline.
        if (!started) return Got::End;
        return tooLong && !blank ? Got::TooLong : Got::Line;
      }
      started = true;
      const char* from = buffer_.data() + pos_;
      const std::size_t left = end_ - pos_;
      // memchr is given a length, so zero bytes within a line do not end it.
      const char* nl = static_cast<const char*>(std::memchr(from, '\n', left));
      const std::size_t len = nl ? static_cast<std::size_t>(nl - from) : left;
      // Moves past the newline, which is not part of `part`: for "ab\ncd" len is 2 and pos_
      // advances by 3.
      pos_ += len + (nl ? 1 : 0);
      const std::string_view part(from, len);
      if (!tooLong && line.size() + len > kMaxUiLineBytes) {
        tooLong = true;
        // The part kept so far is judged before it is dropped; later parts are judged as they
        // pass. So a long run of spaces still counts as blank.
        blank = isBlank(line);
        // Swapping with a fresh string gives the memory back, where clear() would usually keep it.
        std::string().swap(line);
      }
      if (tooLong)
        blank = blank && isBlank(part);
      else
        line.append(part);
      if (nl) return tooLong && !blank ? Got::TooLong : Got::Line;
    }
  }

 private:
  Source source_;
  std::vector<char> buffer_;
  // The unread bytes are those from pos_ up to end_; equal values mean the buffer is used up.
  std::size_t pos_ = 0, end_ = 0;
  bool done_ = false, failed_ = false;
};

constexpr const char* kUsage = "usage: quorin ui [--list [--names]] < calls.jsonl\n";

// Runs the calls of `lines`; `readError` names a read error.
int runLines(LineReader& lines, std::ostream& out, std::ostream& err,
             const gameui::HelperTable& table, const std::function<std::string()>& readError) {
  // Kept outside the loop so that its memory is used again from line to line; next() clears it
  // first.
  std::string line;
  for (;;) {
    Json o;
    switch (lines.next(line)) {
      case LineReader::Got::End:
        return 0;
      case LineReader::Got::Failed:
        err << "quorin ui: standard input could not be read" << readError() << "\n";
        return 1;
      case LineReader::Got::TooLong:
        o = errorLine("the line is longer than " + std::to_string(kMaxUiLineBytes) +
                      " bytes, the most a line may hold");
        break;
      case LineReader::Got::Line:
        // This `continue` belongs to the for loop, not the switch, so a blank line gives no output
        // line. A blank line that was too long arrives here as an empty one.
        if (isBlank(line)) continue;
        o = runUiCall(line, table);
        break;
    }
    // An indent of -1 keeps the object on one line, as one output line per call requires. The
    // replace handler substitutes invalid UTF-8, where the default handler would throw.
    out << o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    // A write that fails ends the run: no call runs for output that is lost.
    if (!out.flush()) return 1;
  }
}

// Handles the options: true, with `code` set, when the run ends with them.
bool options(Args args, std::ostream& out, std::ostream& err, const gameui::HelperTable& table,
             int& code) {
  bool list = false, names = false;
  for (const std::string& a : args) {
    if (a == "--list") {
      list = true;
    } else if (a == "--names") {
      names = true;
    } else {
      err << kUsage;
      code = 2;
      return true;
    }
  }
  // Checked after all arguments are read, so "--names --list" works in either order.
  if (names && !list) {
    err << kUsage;
    code = 2;
    return true;
  }
  if (list) {
    for (const auto& d : table.entries())
      out << (names ? std::string(d.name) : gameui::describe(d)) << "\n";
    // Listing ends the run with 0 before any input is read.
    code = 0;
    return true;
  }
  return false;
}

}  // namespace

int runUiStream(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  return runUiStream(args, in, out, err, *gameui::HelperTable::get());
}

int runUiStream(Args args, std::istream& in, std::ostream& out, std::ostream& err,
                const gameui::HelperTable& table) {
  int code = 0;
  if (options(args, out, err, table, code)) return code;
  LineReader lines([&in](char* to, std::size_t n) -> std::ptrdiff_t {
    // What the buffer holds first, so that a read error past it loses none of it.
    const std::streamsize held = in.rdbuf() ? in.rdbuf()->in_avail() : 0;
    const auto want = static_cast<std::streamsize>(n);
    // With 100 bytes held and room for 65,536, 100 are asked for, which the buffer can serve
    // alone. With none held the full size is asked for, and read waits until it is filled or the
    // input ends.
    in.read(to, held > 0 ? std::min(held, want) : want);
    // The count is looked at before the state, since a read cut short by the end of input sets the
    // fail bit and yet delivers bytes.
    if (in.gcount() > 0) return in.gcount();
    return in.bad() ? -1 : 0;
  });
  return runLines(lines, out, err, table, [] { return std::string(); });
}

int runUiFile(Args args, int fd, std::ostream& out, std::ostream& err) {
  const gameui::HelperTable& table = *gameui::HelperTable::get();
  int code = 0;
  if (options(args, out, err, table, code)) return code;
  // Written by the source below and read by the message function, both by reference; it must
  // outlive runLines.
  int error = 0;
  LineReader lines([fd, &error](char* to, std::size_t n) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t got = ::read(fd, to, n);
      if (got >= 0) return got;
      // A signal that interrupts the read is no failure, so the read is simply made again.
      if (errno == EINTR) continue;
      // Saved at once, because later library calls may change errno before the message is written.
      error = errno;
      return -1;
    }
  });
  // The error text is made by a function rather than passed in, as the error number is not known
  // until a read has failed.
  return runLines(lines, out, err, table,
                  [&error] { return std::string(": ") + std::strerror(error); });
}

// Descriptor 0 is standard input. It is read directly, past std::cin, so bytes already buffered
// there would not be seen.
int runUi(Args args, std::ostream& out, std::ostream& err) { return runUiFile(args, 0, out, err); }

}  // namespace quorin::tools
