/*
 * Turns what one call left behind into JSON text, written straight into a JsonWriter as the
 * environment is walked. writeOutput emits its members in a fixed order and sends values through
 * valueOptions, whose hooks replace engine objects and functions with small tagged objects or
 * "$name" texts. writeFrame emits one frame entry and shares writeCalls with writeOutput, so both
 * show the same running counts. writeOutput needs an object already open in the writer and leaves
 * it open, while writeFrame opens and closes its own. errorLine stands apart: it makes a writer of
 * its own and returns the finished text.
 */
#include "output.hpp"

#include <memory>
#include <utility>

#include <quorin/app/app.hpp>
#include <quorin/gameui/layouts.hpp>
#include <quorin/stu/tree_json.hpp>
#include <quorin/zero/value_json.hpp>

namespace quorin::tools::ui {

using zero::JsonWriter;
using zero::Value;

namespace {

// A node as {"$node": TREE}, with its layout and member when a layout made
// during the call holds it.
void writeNode(JsonWriter& w, const CallEnv& env, const std::shared_ptr<engine::Node>& n) {
  w.beginObject();
  w.key("$node");
  stu::writeTree(w, *n);
  for (const auto& h : env.app().modules().madeHandles()) {
    bool inside = false;
    // The walk starts at the node itself, so a layout's root counts as inside its own layout.
    for (const engine::Node* p = n.get(); p && !inside; p = p->parent())
      inside = p == h->root().get();
    if (!inside) continue;
    // The node's own name is the fallback. A key under which the layout's result holds this very
    // node replaces it, and with several such keys the last one stands.
    std::string member = n == h->root() ? "root" : n->name();
    if (auto result = gameui::layoutResult(*h))
      for (const std::string& key : result->nodeKeys())
        if (result->node(key) == n) member = key;
    w.key("$layout");
    w.value(h->module());
    w.key("$member");
    w.value(member);
    // Stops at the first made layout that holds the node, so "$layout" and "$member" are written
    // at most once.
    break;
  }
  w.endObject();
}

// The value rules' options; `byName` writes env nodes and callbacks as
// "$name".
zero::JsonValueOptions valueOptions(const CallEnv& env, bool byName) {
  // The hooks below capture `env` by reference, so the returned options must not outlive it.
  zero::JsonValueOptions o;
  o.markCycles = true;
  o.markNonFinite = true;
  o.bytesKeys = true;
  o.entriesOnClash = true;
  o.maxDepth = zero::kMaxJsonDepth;
  o.object = [&env, byName](JsonWriter& w, const std::shared_ptr<zero::Object>& obj) {
    // Asked before the node branch, so that an env node is written as its short "$name" and not as
    // a whole tree again.
    if (byName) {
      if (const std::string n = env.envName(Value(obj)); !n.empty()) return w.value("$" + n);
    }
    if (auto node = std::dynamic_pointer_cast<engine::Node>(obj)) return writeNode(w, env, node);
    w.beginObject();
    if (auto h = std::dynamic_pointer_cast<app::LayoutHandle>(obj)) {
      w.key("$layout");
      w.value(h->module());
    } else if (auto view = std::dynamic_pointer_cast<app::View>(obj)) {
      w.key("$view");
      w.value(view->name());
    } else {
      w.key("$object");
      w.value(obj->typeName());
    }
    w.endObject();
  };
  // Callbacks are named here whatever `byName` says; the flag concerns objects alone.
  o.function = [&env](JsonWriter& w, const zero::Function& f) {
    if (const std::string_view c = env.callbackName(f); !c.empty())
      return w.value("$" + std::string(c));
    w.beginObject();
    w.key("$function");
    w.value(true);
    w.endObject();
  };
  return o;
}

void writeLines(JsonWriter& w, const std::vector<std::string>& lines) {
  w.beginArray();
  for (const std::string& l : lines) writeText(w, l);
  w.endArray();
}

void writeNumber(JsonWriter& w, double d) {
  // Built once, on the first number written, and used again for each later one.
  static const zero::JsonValueOptions marked = [] {
    zero::JsonValueOptions o;
    o.markNonFinite = true;
    return o;
  }();
  zero::writeJsonValue(w, Value(d), marked);
}

void writePair(JsonWriter& w, double a, double b) {
  w.beginArray();
  writeNumber(w, a);
  writeNumber(w, b);
  w.endArray();
}

void writeCalls(JsonWriter& w, const CallEnv& env) {
  w.beginObject();
  for (const auto& [name, count] : env.counts()) {
    w.key(name);
    w.value(*count);
  }
  w.endObject();
}

}  // namespace

std::string readableText(std::string_view text) {
  if (zero::isUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The sequence length the lead byte announces: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A
    // stray continuation byte such as 0x80 also gives 2, but isUtf8 then rejects it.
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // The length is compared with what is left first, so a sequence cut off at the end is escaped:
    // a final lone 0xC3 has n = 2 with 1 byte left and comes out as \xc3.
    if (c < 0x80 || (n <= text.size() - i && zero::isUtf8(text.substr(i, n)))) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += "\\x" + zero::hexBytes(text.substr(i, 1));
      ++i;
    }
  }
  return out;
}

void writeText(JsonWriter& w, std::string_view text) { zero::writeJsonValue(w, Value(text)); }

void writeOutput(JsonWriter& w, CallEnv& env, const gameui::Results& returns,
                 const std::vector<Value>& args, std::string& at) {
  const zero::JsonValueOptions plain = valueOptions(env, false), named = valueOptions(env, true);
  // `at` is set before the key is written, so an exception from the key or from its value finds
  // the member's name there.
  auto begin = [&](const char* key) {
    at = key;
    w.key(key);
  };
  begin("returns");
  w.beginArray();
  for (const Value& v : returns) zero::writeJsonValue(w, v, plain);
  w.endArray();
  begin("console");
  writeLines(w, env.env().consoleLines());
  begin("trace");
  writeLines(w, env.env().traceLines());
  begin("views_made");
  writeLines(w, env.app().viewsMade());
  begin("layouts_made");
  writeLines(w, env.app().modules().made());
  begin("commands");
  w.beginArray();
  for (const auto& c : env.app().facade().commands()) {
    w.beginArray();
    w.value(c.name);
    for (const Value& a : c.args) zero::writeJsonValue(w, a, plain);
    w.endArray();
  }
  w.endArray();
  begin("env_after");
  w.beginObject();
  w.key("checkSkin");
  zero::writeJsonValue(w, env.app().config().checkSkin, plain);
  w.key("awards");
  zero::writeJsonValue(w, env.app().facade().proxy<app::AwardProxy>().awards(), plain);
  w.key("storage");
  std::vector<std::pair<std::string, bool>> stored = env.env().platform().storage().entries();
  // The keys are views into `stored`, which must therefore stay alive and unchanged until
  // writeJsonObject is done.
  std::vector<std::pair<std::string_view, Value>> storage;
  storage.reserve(stored.size());
  for (const auto& [k, b] : stored) storage.emplace_back(k, Value(b));
  zero::writeJsonObject(w, storage, plain);
  w.endObject();
  begin("args_after");
  w.beginArray();
  for (const Value& a : args) zero::writeJsonValue(w, a, named);
  w.endArray();
  begin("nodes");
  w.beginObject();
  for (const auto& entry : env.nodes()) {
    const engine::Node::Ptr& n = entry.second;
    w.key(entry.first);
    // The callback adds "values" to the node's own tree object. Nil values are left out, and env
    // nodes among the values appear as "$name".
    stu::writeTree(w, *n, {}, {}, [&](JsonWriter& w) {
      std::vector<std::pair<std::string_view, Value>> values;
      for (const auto& [k, v] : n->values())
        if (!v.isNil()) values.emplace_back(k, v);
      w.key("values");
      zero::writeJsonObject(w, values, named);
    });
  }
  w.endObject();
  begin("calls");
  writeCalls(w, env);
}

void writeFrame(JsonWriter& w, const CallEnv& env, std::int64_t k, bool motion) {
  w.beginObject();
  w.key("frame");
  w.value(k);
  w.key("texts");
  w.beginObject();
  for (const auto& [name, n] : env.textNodes()) {
    w.key(name);
    // The optional is dereferenced unchecked: textNodes() must hold nothing but nodes for which
    // nodeText gives a text.
    writeText(w, *nodeText(*n));
  }
  w.endObject();
  w.key("calls");
  writeCalls(w, env);
  if (motion) {
    w.key("motion");
    w.beginObject();
    for (const auto& [name, n] : env.nodes()) {
      const engine::Vec2 p = n->position(), r = n->rotationSkew();
      w.key(name);
      w.beginObject();
      w.key("position");
      writePair(w, p.x, p.y);
      w.key("scale");
      writePair(w, n->scaleX(), n->scaleY());
      w.key("rotationSkew");
      writePair(w, r.x, r.y);
      w.key("opacity");
      w.value(static_cast<std::int64_t>(n->opacity()));
      w.key("visible");
      w.value(n->isVisible());
      w.endObject();
    }
    w.endObject();
  }
  w.endObject();
}

std::string errorLine(const std::string& message) {
  JsonWriter w;
  w.beginObject();
  w.key("error");
  w.value(readableText(message));
  w.endObject();
  return w.take();
}

}  // namespace quorin::tools::ui
