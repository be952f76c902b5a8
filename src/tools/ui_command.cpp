// quorin ui [--list]: calls of the helper table from JSON lines.

#include <iostream>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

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

#include "ui_calls.hpp"

namespace quorin::tools {

namespace {

using Json = nlohmann::ordered_json;
using zero::Value;
namespace platform = engine::platform;

// The most frames a call may ask to run after it: an hour at 60 a second.
constexpr std::int64_t kMaxFrames = 60 * 60 * 60;

[[noreturn]] void bad(const std::string& where, const std::string& what) {
  throw Error(where + ": " + what);
}

const Json& need(const Json& j, Json::value_t type, const std::string& where, const char* what) {
  if (j.type() != type) bad(where, std::string("must be ") + what);
  return j;
}

// The text of a text-like node, or nullopt for another kind.
std::optional<std::string> textOf(const engine::Node& n) {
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
  const std::string name = kind.is_string() ? kind.get<std::string>() : std::string();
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
    for (const auto& [key, v] : e.items()) {
      const std::string where = "env." + key;
      if (key == "tz" || key == "seed") continue;  // read before the environment is made
      if (key == "checkSkin") {
        const bool digits =
            v.is_string() && !v.get<std::string>().empty() &&
            v.get<std::string>().find_first_not_of("0123456789") == std::string::npos;
        if (!(v.is_number() || digits || v.is_null() || v == Json(false)))
          bad(where, "must be a number, a text of digits, false or null");
        app().config().checkSkin = value(v, where);
      } else if (key == "switch") {
        auto& sw = proxy<app::MemorySwitchProxy, app::SwitchProxy>();
        for (const auto& [name, s] : object(v, where).items())
          sw.switches[name] = value(s, where + "." + name);
      } else if (key == "isNewVip") {
        proxy<app::MemorySwitchProxy, app::SwitchProxy>().newVip = value(v, where);
      } else if (key == "user") {
        proxy<app::MemoryPlayerProxy, app::PlayerProxy>().userRecord = value(v, where);
      } else if (key == "banben") {
        proxy<app::MemoryPlayerProxy, app::PlayerProxy>().banbenRecord = value(v, where);
      } else if (key == "conf") {
        auto& player = proxy<app::MemoryPlayerProxy, app::PlayerProxy>();
        for (const auto& [sheet, rows] : object(v, where).items())
          rowsInto(player.conf[sheet], rows, where + "." + sheet);
      } else if (key == "headConf") {
        rowsInto(proxy<app::MemoryPlayerProxy, app::PlayerProxy>().headConf, v, where);
      } else if (key == "frameConf") {
        rowsInto(proxy<app::MemoryPlayerProxy, app::PlayerProxy>().frameConf, v, where);
      } else if (key == "servantDress") {
        rowsInto(proxy<app::MemoryServantProxy, app::ServantProxy>().dressed, v, where);
      } else if (key == "wifeDress") {
        rowsInto(proxy<app::MemoryWifeProxy, app::WifeProxy>().dressed, v, where);
      } else if (key == "dress") {
        auto& dress = proxy<app::MemoryDressProxy, app::DressProxy>();
        for (const auto& [side, rows] : object(v, where).items()) {
          if (side == "servant")
            rowsInto(dress.servantDress, rows, where + ".servant");
          else if (side == "wife")
            rowsInto(dress.wifeDress, rows, where + ".wife");
          else
            bad(where + "." + side, "must be \"servant\" or \"wife\"");
        }
      } else if (key == "universe") {
        rowsInto(proxy<app::MemoryUniverseProxy, app::UniverseProxy>().items, v, where);
      } else if (key == "awards") {
        need(v, Json::value_t::array, where, "a list");
        proxy<app::MemoryAwardProxy, app::AwardProxy>().list = value(v, where);
      } else if (key == "uid") {
        app().facade().serverinfo().uid = value(v, where);
      } else if (key == "storage") {
        for (const auto& [k, b] : object(v, where).items()) {
          if (!b.is_boolean()) bad(where + "." + k, "must be true or false");
          env_.platform().storage().setBool(k, b.get<bool>());
        }
      } else if (key == "lang") {
        for (const auto& [k, t] : object(v, where).items()) {
          if (!t.is_string()) bad(where + "." + k, "must be a text");
          app().languagePack().set(k, t.get<std::string>());
        }
      } else if (key == "files") {
        files(v, where);
      } else if (key == "scripts") {
        for (const auto& [path, forms] : object(v, where).items()) {
          need(forms, Json::value_t::array, where + "." + path, "a list of forms");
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
      } else if (key == "layouts") {
        need(v, Json::value_t::array, where, "a list of module paths");
        for (const auto& m : v) {
          if (!m.is_string()) bad(where, "must hold texts");
          app().modules().addStandIn(m.get<std::string>());
        }
      } else if (key == "now") {
        if (!v.is_number_integer()) bad(where, "must be a whole number of seconds");
        if (auto* t = env_.platform().defaultTime()) t->setNow(v.get<std::int64_t>());
      } else if (key == "screen") {
        const engine::Vec2 s = pair(v, where);
        try {
          env_.context().setVisibleSize({s.x, s.y});
        } catch (const Error& e) {
          bad(where, e.what());
        }
      } else if (key == "nodes") {
        for (const auto& [name, desc] : object(v, where).items())
          nodes_.emplace_back(name, makeNode(desc, name, where + "." + name));
        for (const auto& [name, desc] : v.items()) {
          if (!desc.contains("parent")) continue;
          const Json& p = desc["parent"];
          if (!p.is_string()) bad(where + "." + name + ".parent", "must be a node name");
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
      } else if (key == "callbacks") {
        need(v, Json::value_t::array, where, "a list of names");
        for (const auto& n : v) {
          if (!n.is_string()) bad(where, "must hold texts");
          const std::string name = n.get<std::string>();
          if (!callback(name).isNil()) bad(where, "names \"" + name + "\" twice");
          auto count = std::make_shared<int>(0);
          counts_.emplace_back(name, count);
          callbacks_.emplace_back(name, zero::Function::make([count](std::span<const Value>) {
                                    ++*count;
                                    return std::vector<Value>{};
                                  }));
        }
      } else if (key == "advance_frames") {
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0)
          bad(where, "must be a whole number from 0");
        if (v.get<std::int64_t>() > kMaxFrames)
          bad(where, "must be at most " + std::to_string(kMaxFrames) + " (an hour)");
        advanceFrames_ = v.get<std::int64_t>();
      } else {
        bad(where, "is not a key of the environment");
      }
    }
    for (const auto& [name, f] : callbacks_)
      if (node(name)) bad("env.callbacks", "\"" + name + "\" is also a node of env.nodes");
  }

  /// The arguments: "$name" texts, anywhere in them, become the env's node
  /// or callback of that name.
  std::vector<Value> arguments(const Json& args) {
    std::vector<Value> out;
    for (std::size_t i = 0; i < args.size(); ++i)
      out.push_back(resolve(value(args[i], "args[" + std::to_string(i) + "]")));
    return out;
  }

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
      Json one = Json::array({c.name});
      for (const Value& a : c.args) one.push_back(toJson(a, false));
      cmds.push_back(one);
    }
    o["commands"] = cmds;
    Json after = Json::object();
    after["checkSkin"] = toJson(app().config().checkSkin, false);
    after["awards"] = toJson(app().facade().proxy<app::AwardProxy>().awards(), false);
    Json storage = Json::object();
    for (const auto& [k, b] : env_.platform().storage().entries()) storage[k] = b;
    after["storage"] = storage;
    o["env_after"] = after;
    Json argsAfter = Json::array();
    for (const Value& a : args) argsAfter.push_back(toJson(a, true));
    o["args_after"] = argsAfter;
    Json nodes = Json::object();
    for (const auto& [name, n] : nodes_) {
      Json tree = stu::treeToJson(*n);
      Json values = Json::object();
      for (const auto& [k, v] : n->values())
        if (!v.isNil()) values[k] = toJson(v, true);
      tree["values"] = values;
      nodes[name] = tree;
    }
    o["nodes"] = nodes;
    o["calls"] = calls();
    return o;
  }

  std::int64_t advanceFrames() const { return advanceFrames_; }

  /// The env node or callback of that name, or null / nil.
  engine::Node::Ptr node(const std::string& name) const {
    for (const auto& [n, p] : nodes_)
      if (n == name) return p;
    return nullptr;
  }
  Value callback(const std::string& name) const {
    for (const auto& [c, f] : callbacks_)
      if (c == name) return f;
    return Value();
  }

  Json calls() const {
    Json c = Json::object();
    for (const auto& [name, count] : counts_) c[name] = *count;
    return c;
  }
  Json texts() const {
    Json t = Json::object();
    for (const auto& [name, n] : nodes_)
      if (auto s = textOf(*n)) t[name] = *s;
    return t;
  }

 private:
  template <class Memory, class Interface>
  Memory& proxy() {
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
    for (const auto& [id, row] : object(j, where).items()) rows[id] = value(row, where + "." + id);
  }

  void files(const Json& v, const std::string& where) {
    need(v, Json::value_t::array, where, "a list");
    auto& fs = env_.files();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      const Json& f = v[i];
      if (f.is_string()) {
        fs.addFile(f.get<std::string>());
        continue;
      }
      object(f, at);
      if (!f.contains("path") || !f["path"].is_string()) bad(at, "needs a \"path\" text");
      const std::string path = f["path"].get<std::string>();
      platform::DefaultFileService::MemoryFile file;
      for (const auto& [k, x] : f.items()) {
        if (k == "path") continue;
        if (k == "size") {
          const engine::Vec2 s = pair(x, at + ".size");
          file.pixelSize = engine::Size{s.x, s.y};
          env_.context().textures().setPixelSize(path, *file.pixelSize);
        } else if (k == "frames") {
          file.content = atlasPlist(frameNames(x, at + ".frames"), path);
        } else {
          bad(at + "." + k, "is not a key of a file entry");
        }
      }
      fs.addFile(path, std::move(file));
    }
  }

  engine::Node::Ptr makeNode(const Json& desc, const std::string& name, const std::string& where) {
    object(desc, where);
    auto n =
        desc.contains("kind") ? nodeOfKind(desc["kind"], where + ".kind") : engine::Node::create();
    n->setName(name);
    for (const auto& [key, v] : desc.items()) {
      const std::string at = where + "." + key;
      if (key == "kind" || key == "parent") continue;
      if (key == "name") {
        if (!v.is_string()) bad(at, "must be a text");
        n->setName(v.get<std::string>());
      } else if (key == "width") {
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
          for (std::int64_t i = 0; i < v.get<std::int64_t>(); ++i)
            n->addChild(engine::Node::create());
        } else if (v.is_array()) {
          for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string cw = at + "[" + std::to_string(i) + "]";
            if (v[i].contains("parent"))
              bad(cw + ".parent", "a nested node has its parent already");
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

  Value resolve(const Value& v) {
    if (auto t = v.asText(); t && t->starts_with("$")) {
      const std::string name(t->substr(1));
      if (auto n = node(name)) return Value(n);
      if (Value f = callback(name); !f.isNil()) return f;
      return v;
    }
    if (zero::Table* t = v.asTable()) {
      std::vector<std::pair<Value, Value>> changed;
      for (const auto& e : *t) {
        Value r = resolve(e.value);
        if (!(r == e.value)) changed.emplace_back(e.key, std::move(r));
      }
      for (auto& [k, r] : changed) t->set(k, std::move(r));
    }
    return v;
  }

  // The name an argument's node or callback has in the environment, or "".
  std::string envName(const Value& v) const {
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
      for (const engine::Node* p = n.get(); p; p = p->parent())
        if (p == h->root().get()) inside = true;
      if (!inside) continue;
      std::string member = n == h->root() ? "root" : n->name();
      if (auto result = gameui::layoutResult(*h))
        for (const std::string& key : result->nodeKeys())
          if (result->node(key) == n) member = key;
      j["$layout"] = h->module();
      j["$member"] = member;
      break;
    }
    return j;
  }

  Json toJson(const Value& v, bool byName) const {
    zero::JsonValueOptions o;
    o.markCycles = true;
    o.object = [&](const std::shared_ptr<zero::Object>& obj) -> Json {
      if (byName) {
        const std::string n = envName(Value(obj));
        if (!n.empty()) return "$" + n;
      }
      if (auto node = std::dynamic_pointer_cast<engine::Node>(obj)) return nodeJson(node);
      if (auto h = std::dynamic_pointer_cast<app::LayoutHandle>(obj))
        return Json{{"$layout", h->module()}};
      if (auto view = std::dynamic_pointer_cast<app::View>(obj))
        return Json{{"$view", view->name()}};
      return Json{{"$object", std::string(obj->typeName())}};
    };
    o.function = [&](const zero::Function& f) -> Json {
      for (const auto& [c, g] : callbacks_)
        if (g.asFunction() == &f) return "$" + c;
      return Json{{"$function", true}};
    };
    return zero::toJsonValue(v, o);
  }

  gameui::Environment env_;
  std::vector<std::pair<std::string, engine::Node::Ptr>> nodes_;
  std::vector<std::pair<std::string, Value>> callbacks_;
  std::vector<std::pair<std::string, std::shared_ptr<int>>> counts_;
  std::int64_t advanceFrames_ = -1;
};

namespace {

Json errorLine(const std::string& message) { return Json{{"error", textJson(message)}}; }

}  // namespace

std::string atlasPlist(const std::vector<std::string>& frames, const std::string& path) {
  auto escape = [](const std::string& s) {
    std::string out;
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
  std::string texture = path.substr(path.rfind('/') + 1);  // beside the atlas
  if (texture.ends_with(".plist")) texture.replace(texture.size() - 6, 6, ".png");
  x += "</dict>\n<key>metadata</key>\n<dict><key>format</key><integer>2</integer>"
       "<key>textureFileName</key><string>" +
       escape(texture) + "</string></dict>\n</dict>\n</plist>\n";
  return x;
}

UiCallEnv::UiCallEnv(const Json& env) {
  if (!env.is_object()) throw Error("\"env\" must be an object");
  platform::PlatformOptions options;
  if (env.contains("tz")) {
    if (!env["tz"].is_string()) throw Error("env.tz: must be a zone name");
    options.zone = env["tz"].get<std::string>();
  }
  if (env.contains("seed")) {
    if (!env["seed"].is_number_unsigned()) throw Error("env.seed: must be a whole number from 0");
    options.seed = env["seed"].get<std::uint64_t>();
  }
  impl_ = std::make_unique<CallEnv>(options);
  impl_->setUp(env);
}

UiCallEnv::~UiCallEnv() = default;

gameui::Environment& UiCallEnv::environment() { return impl_->env(); }
engine::Node::Ptr UiCallEnv::node(const std::string& name) const { return impl_->node(name); }
zero::Value UiCallEnv::callback(const std::string& name) const { return impl_->callback(name); }
std::vector<zero::Value> UiCallEnv::arguments(const Json& args) { return impl_->arguments(args); }

Json runUiCall(std::string_view line) { return runUiCall(line, *gameui::HelperTable::get()); }

Json runUiCall(std::string_view line, const gameui::HelperTable& table) {
  Json call;
  try {
    call = Json::parse(line);
  } catch (const nlohmann::json::exception& e) {
    return errorLine(std::string("the line is not JSON: ") + e.what());
  }
  if (!call.is_object()) return errorLine("a call must be a JSON object");
  for (const auto& [k, v] : call.items())
    if (k != "fn" && k != "args" && k != "env" && k != "method")
      return errorLine("\"" + k + "\" is not a key of a call");
  if (!call.contains("fn") || !call["fn"].is_string())
    return errorLine("the call needs \"fn\", a text");
  const std::string fn = call["fn"].get<std::string>();
  if (!table.find(fn)) return errorLine("UICommon has no helper \"" + fn + "\"");
  const Json args = call.value("args", Json::array());
  if (!args.is_array()) return errorLine("\"args\" must be a list");
  const Json env = call.value("env", Json::object());
  if (!env.is_object()) return errorLine("\"env\" must be an object");
  const Json method = call.value("method", Json(false));
  if (!method.is_boolean()) return errorLine("\"method\" must be true or false");

  std::unique_ptr<UiCallEnv> holder;
  std::vector<Value> argv;
  try {
    holder = std::make_unique<UiCallEnv>(env);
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
    error = e.what();
  }
  Json frames = Json::array();
  if (error.empty()) {
    try {
      for (std::int64_t k = 1; k <= ce->advanceFrames(); ++k) {
        ce->env().context().clock().stepFrames(1);
        frames.push_back(Json{{"frame", k}, {"texts", ce->texts()}, {"calls", ce->calls()}});
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  Json out;
  try {
    out = ce->output(returns, argv);
    if (ce->advanceFrames() >= 0) out["frames"] = frames;
  } catch (const std::exception& e) {
    return errorLine(std::string("the call's results cannot be written: ") + e.what());
  }
  if (!error.empty()) out["error"] = textJson(error);
  return out;
}

int runUiStream(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  bool list = false, names = false;
  for (const std::string& a : args) {
    if (a == "--list") {
      list = true;
    } else if (a == "--names") {
      names = true;
    } else {
      err << "usage: quorin ui [--list [--names]] < calls.jsonl\n";
      return 2;
    }
  }
  if (names && !list) {
    err << "usage: quorin ui [--list [--names]] < calls.jsonl\n";
    return 2;
  }
  if (list) {
    for (const auto& d : gameui::HelperTable::get()->entries())
      out << (names ? std::string(d.name) : gameui::describe(d)) << "\n";
    return 0;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    out << runUiCall(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
  if (in.bad()) {
    err << "quorin ui: standard input could not be read\n";
    return 1;
  }
  return 0;
}

int runUi(Args args, std::ostream& out, std::ostream& err) {
  return runUiStream(args, std::cin, out, err);
}

}  // namespace quorin::tools
