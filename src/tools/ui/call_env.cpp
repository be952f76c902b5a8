/*
 * Turns a call's "env" object into the environment a helper runs in, and its "args" into the
 * helper's arguments. The time zone and the seed are read first, because the platform takes them
 * at construction; then each remaining key is sent through one table of setters to the proxies,
 * services or node trees it fills. Named nodes and callbacks end up in shared indexes, which the
 * "$name" arguments, the naming of output values and the frame limit all read, so setUp has to
 * come before those. Bad input is thrown as an Error that starts with the path of the value at
 * fault.
 */
#include "call_env.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include <quorin/app/app.hpp>
#include <quorin/engine/bitmap_text.hpp>
#include <quorin/engine/edit_box.hpp>
#include <quorin/engine/label.hpp>
#include <quorin/engine/rich_text.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/engine/text_field.hpp>
#include <quorin/error.hpp>
#include <quorin/stu/node_kinds.hpp>
#include <quorin/tools/ui_calls.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value_json.hpp>

namespace quorin::tools::ui {

namespace platform = engine::platform;
using zero::Value;

namespace {

// Being noreturn, this may end a function that returns a value, as nodeOfKind does. The message
// reads like "env.screen: must be a list of two numbers".
[[noreturn]] void bad(const std::string& where, const std::string& what) {
  throw Error(where + ": " + what);
}

// Hands back the reference it was given, so a check and the use of the value fit in one
// expression. The comparison is of exact JSON types, which suits objects and lists; numbers have
// several types and go through number or wholeNumber instead.
const Json& need(const Json& j, Json::value_t type, const std::string& where, const char* what) {
  if (j.type() != type) bad(where, std::string("must be ") + what);
  return j;
}

const Json& object(const Json& j, const std::string& where) {
  return need(j, Json::value_t::object, where, "an object");
}

// The member of an object, or null when it has none.
const Json* member(const Json& j, const char* key) {
  // The pointer reaches into j itself, so it is good only while j lives and is not changed.
  const auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

Value value(const Json& j, const std::string& where) { return zero::fromJsonValue(j, where); }

// Rows are merged by id: a row with the same id is replaced, and rows under other ids stay.
void rowsInto(app::RowsById& rows, const Json& j, const std::string& where) {
  for (const auto& [id, row] : object(j, where).items()) rows[id] = value(row, where + "." + id);
}

// The casts rely on kind() naming the node's real class. RichText is missing here although
// nodeText reads it, so "text" on such a node is an error.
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

// A fresh node of any kind the engine has, by the name the tree writer
// gives it, with every default and no file.
engine::Node::Ptr nodeOfKind(const Json& kind, const std::string& where) {
  // The loop casts each index to a kind, so it relies on the enum running from 0 without gaps up
  // to kNodeKindCount.
  if (kind.is_string())
    for (int k = 0; k < engine::kNodeKindCount; ++k)
      if (engine::kindName(static_cast<engine::NodeKind>(k)) == kind.get_ref<const std::string&>())
        return stu::makeNodeOfKind(static_cast<engine::NodeKind>(k));
  // Both a value that is no text and a name that matches no kind end up here.
  bad(where, "is not a node kind the environment makes");
}

// The value of a JSON number that is whole and fits in T, whatever kind the
// parser made of it (1, 1.0 and 1e0 are the same number). Otherwise nullopt,
// with `side` -1 or 1 for a whole number below or above T's range and 0 for
// anything else.
template <class T>
std::optional<T> wholeNumber(const Json& j, int& side) {
  // The double limits further down are those of 64-bit types, so another T would be checked
  // against the wrong range.
  static_assert(std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>);
  side = 0;
  // Unsigned has to be tried first, because is_number_integer is true for unsigned numbers too,
  // and 2^63 read as a signed integer would turn negative.
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) side = 1;
    return side ? std::nullopt : std::optional<T>(static_cast<T>(u));
  }
  if (j.is_number_integer()) {
    const auto i = j.get<std::int64_t>();
    // For an unsigned T, -1 gives nullopt with side -1, so the caller can tell "out of range" from
    // "not whole".
    if (std::is_unsigned_v<T> && i < 0) side = -1;
    return side ? std::nullopt : std::optional<T>(static_cast<T>(i));
  }
  if (!j.is_number_float()) return std::nullopt;
  const double d = j.get<double>();
  // 1.5 leaves here with side still 0. Infinity and NaN do as well, and must, since casting them
  // to an integer is undefined.
  if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
  // -2^63, 2^63 and 2^64 are exact doubles.
  constexpr double low = std::is_signed_v<T> ? -9223372036854775808.0 : 0.0;
  // The upper limit is excluded and the lower one included: the largest int64, 2^63 - 1, is no
  // exact double, while -2^63 is. So 1e19 is too high for int64 (side 1) but fits uint64. The
  // range test has to come before the cast, which is undefined for values outside T.
  constexpr double high = std::is_signed_v<T> ? 9223372036854775808.0 : 18446744073709551616.0;
  side = d < low ? -1 : d >= high ? 1 : 0;
  return side ? std::nullopt : std::optional<T>(static_cast<T>(d));
}

double number(const Json& j, const std::string& where) {
  if (!j.is_number()) bad(where, "must be a number");
  return j.get<double>();
}

// The size is tested before indexing, since reading past the end of a const JSON list is
// undefined. The first number becomes x, or a width, and the second y, or a height; an error in
// one names it, as in "env.screen[1]".
engine::Vec2 pair(const Json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 2) bad(where, "must be a list of two numbers");
  return {number(j[0], where + "[0]"), number(j[1], where + "[1]")};
}

// The frame names of an env file entry.
std::vector<std::string> frameNames(const Json& frames, const std::string& where) {
  // Order and repeats are kept, and an empty list is accepted and gives no names.
  need(frames, Json::value_t::array, where, "a list of frame names");
  std::vector<std::string> names;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].is_string()) bad(where + "[" + std::to_string(i) + "]", "must be a text");
    names.push_back(frames[i].get<std::string>());
  }
  return names;
}

}  // namespace

// nullopt means the node's kind has no text, while an empty string means it has one that is empty.
// Whether there is a value depends on the kind alone, which lets setNodes choose the nodes with
// text once, before any of them changes.
std::optional<std::string> nodeText(const engine::Node& n) {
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

// Runs before there is a CallEnv, so it checks for an object itself instead of leaving that to
// setUp. A key that is absent keeps the default of PlatformOptions.
platform::PlatformOptions platformOptions(const Json& env) {
  if (!env.is_object()) throw Error("\"env\" must be an object");
  platform::PlatformOptions options;
  if (const Json* tz = member(env, "tz")) {
    if (!tz->is_string()) throw Error("env.tz: must be a zone name");
    options.zone = tz->get<std::string>();
  }
  if (const Json* seed = member(env, "seed")) {
    int side = 0;
    const auto n = wholeNumber<std::uint64_t>(*seed, side);
    // The range is spelled out only for whole numbers outside it, such as -1; 1.5 or a text gets
    // the shorter message.
    if (!n)
      throw Error(side ? "env.seed: must be a whole number from 0 to " +
                             std::to_string(std::numeric_limits<std::uint64_t>::max())
                       : std::string("env.seed: must be a whole number from 0"));
    options.seed = *n;
  }
  return options;
}

CallEnv::CallEnv(const platform::PlatformOptions& options) : env_(options) {
  app().modules().setStandInsForMissing(true);  // a module nobody holds is made as a stand-in
}

// An unknown key is an error, so a misspelt one can't pass unnoticed. Setters run in the order the
// object yields its keys, so none of them may count on another having run.
void CallEnv::setUp(const Json& e) {
  for (const auto& [key, v] : e.items()) {
    const EnvKey* row = nullptr;
    for (const EnvKey& r : envKeys())
      if (key == r.key) row = &r;
    if (!row) bad("env." + key, "is not a key of the environment");
    // A row without a setter marks a key that platformOptions has read already; it is listed only
    // so that it counts as known.
    if (row->set) (this->*(row->set))(v, "env." + key);
  }
  // Nodes and callbacks share the "$name" space, and resolve tries nodes first, so a callback of
  // the same name could not be reached. The check waits until all keys are applied because either
  // of the two may come first.
  for (const auto& [name, f] : callbacks_)
    if (node(name)) bad("env.callbacks", "\"" + name + "\" is also a node of env.nodes");
}

std::span<const CallEnv::EnvKey> CallEnv::envKeys() {
  // The array is static, so the span returned stays valid after the call. setUp and uiEnvKeys both
  // read it, which makes a new row enough to accept a key and to list it.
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
      {"files", &CallEnv::setFiles},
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

template <class Memory, class Interface>
Memory& CallEnv::proxy() {
  // The setters write fields that only the in-memory class has, while the facade hands out the
  // interface. A pointer cast gives null for another implementation, which becomes a readable
  // Error.
  auto* p = dynamic_cast<Memory*>(&app().facade().proxy<Interface>());
  if (!p) throw Error("env: the proxy was replaced by the host");
  return *p;
}

void CallEnv::setCheckSkin(const Json& v, const std::string& where) {
  // Text counts only when it is not empty and holds nothing but digits: "007" passes, "-1" and
  // "1.5" don't. Of the booleans false alone is accepted, so true is refused.
  const bool digits = v.is_string() && !v.get<std::string>().empty() &&
                      v.get<std::string>().find_first_not_of("0123456789") == std::string::npos;
  if (!(v.is_number() || digits || v.is_null() || v == Json(false)))
    bad(where, "must be a number, a text of digits, false or null");
  app().config().checkSkin = value(v, where);
}

void CallEnv::setSwitch(const Json& v, const std::string& where) {
  auto& sw = proxy<app::MemorySwitchProxy, app::SwitchProxy>();
  for (const auto& [name, s] : object(v, where).items())
    sw.switches[name] = value(s, where + "." + name);
}

void CallEnv::setIsNewVip(const Json& v, const std::string& where) {
  proxy<app::MemorySwitchProxy, app::SwitchProxy>().newVip = value(v, where);
}

void CallEnv::setUser(const Json& v, const std::string& where) {
  proxy<app::MemoryPlayerProxy, app::PlayerProxy>().userRecord = value(v, where);
}

void CallEnv::setBanben(const Json& v, const std::string& where) {
  proxy<app::MemoryPlayerProxy, app::PlayerProxy>().banbenRecord = value(v, where);
}

// The object has two levels, sheet name and then row id, and an error names both, as in
// "env.conf.sheet.7".
void CallEnv::setConf(const Json& v, const std::string& where) {
  auto& player = proxy<app::MemoryPlayerProxy, app::PlayerProxy>();
  for (const auto& [sheet, rows] : object(v, where).items())
    rowsInto(player.conf[sheet], rows, where + "." + sheet);
}

void CallEnv::setHeadConf(const Json& v, const std::string& where) {
  rowsInto(proxy<app::MemoryPlayerProxy, app::PlayerProxy>().headConf, v, where);
}

void CallEnv::setFrameConf(const Json& v, const std::string& where) {
  rowsInto(proxy<app::MemoryPlayerProxy, app::PlayerProxy>().frameConf, v, where);
}

void CallEnv::setServantDress(const Json& v, const std::string& where) {
  rowsInto(proxy<app::MemoryServantProxy, app::ServantProxy>().dressed, v, where);
}

void CallEnv::setWifeDress(const Json& v, const std::string& where) {
  rowsInto(proxy<app::MemoryWifeProxy, app::WifeProxy>().dressed, v, where);
}

// Either side may be left out, and any other name is refused.
void CallEnv::setDress(const Json& v, const std::string& where) {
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

void CallEnv::setUniverse(const Json& v, const std::string& where) {
  rowsInto(proxy<app::MemoryUniverseProxy, app::UniverseProxy>().items, v, where);
}

// Only the outer list is checked here; its entries may be any JSON that converts to a Value.
void CallEnv::setAwards(const Json& v, const std::string& where) {
  need(v, Json::value_t::array, where, "a list");
  proxy<app::MemoryAwardProxy, app::AwardProxy>().list = value(v, where);
}

void CallEnv::setUid(const Json& v, const std::string& where) {
  app().facade().serverinfo().uid = value(v, where);
}

void CallEnv::setStorage(const Json& v, const std::string& where) {
  for (const auto& [k, b] : object(v, where).items()) {
    if (!b.is_boolean()) bad(where + "." + k, "must be true or false");
    env_.platform().storage().setBool(k, b.get<bool>());
  }
}

void CallEnv::setLang(const Json& v, const std::string& where) {
  for (const auto& [k, t] : object(v, where).items()) {
    if (!t.is_string()) bad(where + "." + k, "must be a text");
    app().languagePack().set(k, t.get<std::string>());
  }
}

// An entry is either a bare path or an object with "path" and, if wanted, "size" and "frames".
void CallEnv::setFiles(const Json& v, const std::string& where) {
  need(v, Json::value_t::array, where, "a list");
  auto& fs = env_.files();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    const Json& f = v[i];
    try {
      if (f.is_string()) {
        fs.addFile(f.get<std::string>());
        continue;
      }
      object(f, at);
      // The path is fetched ahead of the loop because "frames" needs it to name the texture,
      // whatever order the keys come in.
      const Json* path = member(f, "path");
      if (!path || !path->is_string()) bad(at, "needs a \"path\" text");
      platform::DefaultFileService::MemoryFile file;
      for (const auto& [k, x] : f.items()) {
        if (k == "path") continue;
        if (k == "size") {
          const engine::Vec2 s = pair(x, at + ".size");
          file.pixelSize = engine::Size{s.x, s.y};
        } else if (k == "frames") {
          file.content = atlasPlist(frameNames(x, at + ".frames"), path->get<std::string>());
        } else {
          bad(at + "." + k, "is not a key of a file entry");
        }
      }
      fs.addFile(path->get<std::string>(), file);
      // The size goes to the texture cache as well as into the file's record.
      if (file.pixelSize)
        env_.context().textures().setPixelSize(path->get<std::string>(), *file.pixelSize);
    } catch (const Error& e) {
      // Errors of the file service name the file, not the entry.
      if (e.message().starts_with(at)) throw;
      // Errors raised above already begin with the entry's path and were rethrown as they are; the
      // others get it here, as in "env.files[2]: ...".
      bad(at, e.message());
    }
  }
}

void CallEnv::setScripts(const Json& v, const std::string& where) {
  for (const auto& [path, forms] : object(v, where).items()) {
    need(forms, Json::value_t::array, where + "." + path, "a list of forms");
    // Repeating a form changes nothing, and an empty list registers the path with neither form.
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

void CallEnv::setLayouts(const Json& v, const std::string& where) {
  need(v, Json::value_t::array, where, "a list of module paths");
  for (const auto& m : v) {
    if (!m.is_string()) bad(where, "must hold texts");
    app().modules().addStandIn(m.get<std::string>());
  }
}

void CallEnv::setNow(const Json& v, const std::string& where) {
  int side = 0;
  const auto n = wholeNumber<std::int64_t>(v, side);
  if (!n)
    bad(where, side ? "must be a whole number of seconds from " +
                          std::to_string(std::numeric_limits<std::int64_t>::min()) + " to " +
                          std::to_string(std::numeric_limits<std::int64_t>::max())
                    : std::string("must be a whole number of seconds"));
  // The number is checked even when there is no default time service to set.
  if (auto* t = env_.platform().defaultTime()) t->setNow(*n);
}

// Which sizes are allowed is left to setVisibleSize; its error is thrown again with the key in
// front.
void CallEnv::setScreen(const Json& v, const std::string& where) {
  const engine::Vec2 s = pair(v, where);
  try {
    env_.context().setVisibleSize({s.x, s.y});
  } catch (const Error& e) {
    bad(where, e.message());
  }
}

void CallEnv::setNodes(const Json& v, const std::string& where) {
  // How many levels each named node's tree has below and with it.
  std::unordered_map<const engine::Node*, int> heights;
  // All named nodes are made before any is linked, so "parent" may name a node that comes later in
  // the object.
  for (const auto& [name, desc] : object(v, where).items()) {
    int height = 0;
    // The index is taken before the append, so it is the position the node is about to get. The
    // raw pointers used as keys below stay good because nodes_ holds the node.
    nodeIndex_.emplace(name, nodes_.size());
    nodes_.emplace_back(name, makeNode(desc, name, where + "." + name, height));
    names_.emplace(nodes_.back().second.get(), name);
    heights.emplace(nodes_.back().second.get(), height);
  }
  // at() throws for an unknown node, so only named nodes may be asked about. That holds while
  // linking, since every parent is found by name; it is also why the roots join the scene only
  // afterwards, or the walks upward would reach the scene, which has no height.
  auto heightOf = [&](const engine::Node* n) -> int& { return heights.at(n); };
  for (const auto& [name, desc] : v.items()) {
    const Json* p = member(desc, "parent");
    if (!p) continue;
    const std::string at = where + "." + name + ".parent";
    if (!p->is_string()) bad(at, "must be a node name");
    const auto parent = node(p->get<std::string>());
    if (!parent) bad(at, "names no node of env.nodes");
    const auto child = node(name);
    // Chains of parents and nested children together stay within the
    // bound before the chain is made, so that nothing that walks the trees
    // (the engine's own calls included) recurses deeper.
    int levels = heightOf(child.get()) + 1;
    // A child 2 levels high under a parent that has one ancestor gives 2 + 1 + 1 = 4 levels. Only
    // the path through the new child can grow, so the parent's other children don't matter.
    for (const engine::Node* n = parent->parent(); n && levels <= kMaxUiNodeDepth; n = n->parent())
      ++levels;
    if (levels > kMaxUiNodeDepth)
      bad(at, "nests nodes deeper than the " + std::to_string(kMaxUiNodeDepth) +
                  " levels env.nodes may nest");
    try {
      parent->addChild(child);
    } catch (const Error& e) {
      bad(at, e.message());
    }
    // Keeps each height at least one more than that of any child. With a, b and c at height 1,
    // putting b under a makes a 2; putting c under b then makes b 2 and a 3. The walk may stop at
    // the first ancestor that is high enough, as those above it are too.
    int need = heightOf(child.get()) + 1;
    for (const engine::Node* n = parent.get(); n && heightOf(n) < need; n = n->parent(), ++need)
      heightOf(n) = need;
  }
  // The nodes run in the scene, so that their actions and updates step.
  for (const auto& [name, n] : nodes_)
    if (!n->parent()) env_.context().scene()->addChild(n);
  // Only named nodes are listed; nested ones are not in nodes_, so their texts don't count towards
  // the frame limit.
  for (const auto& [name, n] : nodes_)
    if (nodeText(*n)) textNodes_.emplace_back(name, n);
}

void CallEnv::setCallbacks(const Json& v, const std::string& where) {
  need(v, Json::value_t::array, where, "a list of names");
  if (static_cast<std::int64_t>(v.size()) > kMaxUiCallbacks)
    bad(where, "names " + std::to_string(v.size()) + " callbacks, more than the " +
                   std::to_string(kMaxUiCallbacks) + " a call may have");
  for (const auto& n : v) {
    if (!n.is_string()) bad(where, "must hold texts");
    const std::string& name = n.get_ref<const std::string&>();
    // emplace reports a repeated name before anything is made for it. The index is right because
    // callbacks_ grows by one in the same round.
    if (!callbackIndex_.emplace(name, callbacks_.size()).second)
      bad(where, "names \"" + name + "\" twice");
    // The counter is shared by the function and counts_, so calls made by the helper or in later
    // frames can be read from outside. The function ignores its arguments and returns nothing.
    auto count = std::make_shared<std::int64_t>(0);
    counts_.emplace_back(name, count);
    callbacks_.emplace_back(name, zero::Function::make([count](std::span<const Value>) {
                              ++*count;
                              return std::vector<Value>{};
                            }));
    names_.emplace(callbacks_.back().second.asFunction(), name);
  }
}

void CallEnv::setAdvanceFrames(const Json& v, const std::string& where) {
  int side = 0;
  const auto n = wholeNumber<std::int64_t>(v, side);
  // A negative number, a fraction or a non-number is told "from 0", while a whole number too big
  // for 64 bits, such as 1e30, goes on to the "at most" message.
  if ((!n && side <= 0) || (n && *n < 0)) bad(where, "must be a whole number from 0");
  if (!n || *n > kMaxUiFrames)
    bad(where, "must be at most " + std::to_string(kMaxUiFrames) + " (an hour)");
  // runCall writes "frames" whenever this is 0 or more, so an explicit 0 gives an empty list.
  advanceFrames_ = *n;
}

// Builds one node and, by recursion, its nested children, and reports in height how many levels
// the tree has, itself included. A "name" key changes only the node's own name; env.nodes and "$"
// references go on using the key it was described under.
engine::Node::Ptr CallEnv::makeNode(const Json& desc, const std::string& name,
                                    const std::string& where, int& height) {
  object(desc, where);
  // Counted before it is made, so a description past the limit stops without building the rest.
  // Nested nodes count themselves in their own call.
  countNodes(1, where);
  const Json* kind = member(desc, "kind");
  auto n = kind ? nodeOfKind(*kind, where + ".kind") : engine::Node::create();
  n->setName(name);
  height = 1;
  for (const auto& [key, v] : desc.items()) {
    const std::string at = where + "." + key;
    // The kind was needed to make the node, and "parent" is handled by setNodes once all named
    // nodes exist.
    if (key == "kind" || key == "parent") continue;
    if (key == "name") {
      if (!v.is_string()) bad(at, "must be a text");
      n->setName(v.get<std::string>());
    } else if (key == "width") {
      // Each of width and height keeps the other side as it is, so they combine in either order; x
      // and y work the same way.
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
      int side = 0;
      const auto count = wholeNumber<std::int64_t>(v, side);
      // A negative or fractional number fails here and, not being a list either, gets the "count
      // or a list" error.
      if ((count && *count >= 0) || side > 0) {
        // A count past 64 bits is past the bound too.
        const std::int64_t c = count.value_or(std::numeric_limits<std::int64_t>::max());
        // The whole count is charged before the loop, so a huge number fails at once instead of
        // filling memory first.
        countNodes(c, at);
        for (std::int64_t i = 0; i < c; ++i) n->addChild(engine::Node::create());
        if (c > 0) height = std::max(height, 2);
      } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
          const std::string cw = at + "[" + std::to_string(i) + "]";
          if (v[i].is_object() && member(v[i], "parent"))
            bad(cw + ".parent", "a nested node has its parent already");
          int below = 0;
          n->addChild(makeNode(v[i], "", cw, below));
          // The deepest child decides: children of 1 and 3 levels make this tree 4 levels high.
          height = std::max(height, below + 1);
        }
        if (height > kMaxUiNodeDepth)
          bad(at, "nests nodes deeper than the " + std::to_string(kMaxUiNodeDepth) +
                      " levels env.nodes may nest");
      } else {
        bad(at, "must be a count or a list of nodes");
      }
    } else {
      bad(at, "is not a key of a node");
    }
  }
  return n;
}

void CallEnv::countNodes(std::int64_t n, const std::string& where) {
  // Comparing with what is left avoids the overflow that made_ + n would have when n is the
  // largest int64. made_ grows only after the test, so it never passes the limit.
  if (n > kMaxUiNodes - made_)
    bad(where, "would make more than the " + std::to_string(kMaxUiNodes) +
                   " nodes env.nodes may make in one call");
  made_ += n;
}

// Has to run after setUp, since "$name" is looked up among the nodes and callbacks made there.
std::vector<Value> CallEnv::arguments(const Json& args) {
  std::vector<Value> out;
  unresolved_.clear();
  for (std::size_t i = 0; i < args.size(); ++i) {
    out.push_back(resolve(value(args[i], "args[" + std::to_string(i) + "]")));
    // A text that still starts with "$" after resolving named nothing. It is passed on as plain
    // text, and its position is noted for explain; texts inside tables are not noted.
    if (auto t = out.back().asText(); t && t->starts_with("$"))
      unresolved_.emplace_back(i, std::string(*t));
  }
  return out;
}

// first is the number the error message gives to args[0]: runCall passes 1 for a plain call and 2
// for a method call, so args[0] is looked for as "argument 2 " in the latter. The closing space
// keeps "argument 1 " from matching "argument 12 ".
std::string CallEnv::explain(std::string error, std::size_t first) const {
  for (const auto& [i, text] : unresolved_) {
    if (error.find("argument " + std::to_string(i + first) + " ") == std::string::npos) continue;
    error += " (\"" + text + "\" refers to nothing: no node of env.nodes or callback of " +
             "env.callbacks is named \"" + text.substr(1) + "\")";
  }
  return error;
}

engine::Node::Ptr CallEnv::node(const std::string& name) const {
  const auto it = nodeIndex_.find(name);
  return it == nodeIndex_.end() ? nullptr : nodes_[it->second].second;
}

// An unknown name gives nil, which resolve takes as "no such callback".
Value CallEnv::callback(const std::string& name) const {
  const auto it = callbackIndex_.find(name);
  return it == callbackIndex_.end() ? Value() : callbacks_[it->second].second;
}

// Objects and functions are found by address, so only the very node or function made for env has a
// name; any other value gives an empty string.
std::string CallEnv::envName(const Value& v) const {
  const void* key = nullptr;
  if (auto o = v.asObject())
    key = o.get();
  else if (const zero::Function* f = v.asFunction())
    key = f;
  if (!key) return "";
  const auto it = names_.find(key);
  return it == names_.end() ? "" : it->second;
}

// The view points into names_, so it must not outlive this environment.
std::string_view CallEnv::callbackName(const zero::Function& f) const {
  const auto it = names_.find(&f);
  return it == names_.end() ? std::string_view() : std::string_view(it->second);
}

void CallEnv::checkFrames(bool withMotion) const {
  // With 3 named nodes, 2 of them with text, 1 callback and motion on, a frame has 1 + 2 + 1 + 5 *
  // 3 = 19 entries, so 100 frames make 1900. The counts come from setUp, so checking earlier would
  // find them too low.
  const auto motionNodes = withMotion ? static_cast<std::int64_t>(nodes_.size()) : 0;
  const std::int64_t each = 1 + static_cast<std::int64_t>(textNodes_.size()) +
                            static_cast<std::int64_t>(counts_.size()) + 5 * motionNodes;
  if (advanceFrames_ > 0 && advanceFrames_ * each > kMaxUiFrameEntries)
    bad("env.advance_frames",
        std::to_string(advanceFrames_) + " frames of " + std::to_string(each) +
            " entries each (the frame, " + std::to_string(textNodes_.size()) + " texts, " +
            std::to_string(counts_.size()) + " callbacks" +
            (withMotion ? ", 5 for each of " + std::to_string(motionNodes) + " nodes" : "") +
            ") pass the " + std::to_string(kMaxUiFrameEntries) + " entries a call may record");
}

Value CallEnv::resolve(const Value& v) {
  if (auto t = v.asText(); t && t->starts_with("$")) {
    const std::string name(t->substr(1));
    if (auto n = node(name)) return Value(n);
    if (Value f = callback(name); !f.isNil()) return f;
    return v;
  }
  // Changes are collected first and set after the loop, so the table isn't altered while it is
  // being walked. Nested tables are resolved in place, and only values are looked at, never keys.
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

}  // namespace quorin::tools::ui

namespace quorin::tools {

// Writes a property list in which each frame is one pixel at the origin, so the names are usable
// but carry no real layout.
std::string atlasPlist(const std::vector<std::string>& frames, const std::string& path) {
  // Working character by character keeps the ampersands it writes from being escaped again.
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
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  // "ui/icons.plist" becomes "icons.plist" and then "icons.png"; a name with another ending stays
  // as it is.
  std::string texture = path.substr(path.rfind('/') + 1);  // beside the atlas
  if (texture.ends_with(".plist")) texture.replace(texture.size() - 6, 6, ".png");
  x += "</dict>\n<key>metadata</key>\n<dict><key>format</key><integer>2</integer>"
       "<key>textureFileName</key><string>" +
       escape(texture) + "</string></dict>\n</dict>\n</plist>\n";
  return x;
}

}  // namespace quorin::tools
