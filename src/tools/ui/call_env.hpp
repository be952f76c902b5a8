#pragma once
// The environment of one `quorin ui` call: set up from the call's "env"
// object, with the env nodes and callbacks found by name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <quorin/engine/node.hpp>
#include <quorin/engine/platform/platform.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/keyed_hash.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::tools::ui {

using Json = nlohmann::ordered_json;

/// The text of a text-like node, or nullopt for another kind.
std::optional<std::string> nodeText(const engine::Node& n);

/// The platform options "env" sets before the environment is made (the
/// zone and the seed). Throws quorin::Error naming the key.
engine::platform::PlatformOptions platformOptions(const Json& env);

class CallEnv {
 public:
  explicit CallEnv(const engine::platform::PlatformOptions& options);

  gameui::Environment& env() { return env_; }
  const gameui::Environment& env() const { return env_; }
  app::App& app() { return env_.app(); }
  const app::App& app() const { return env_.app(); }

  /// Sets up every key of `e`. Throws quorin::Error naming the key.
  void setUp(const Json& e);

  /// A key of "env" and what sets it up; no setter for the keys read
  /// before the environment is made (the zone and the seed).
  struct EnvKey {
    std::string_view key;
    void (CallEnv::*set)(const Json&, const std::string&);
  };
  /// In the order of the format's table.
  static std::span<const EnvKey> envKeys();

  /// The arguments: "$name" texts, anywhere in them, become the env's node
  /// or callback of that name.
  std::vector<zero::Value> arguments(const Json& args);
  /// An error of the call, with a note where it is about an argument given
  /// as "$name" that names nothing: `first` is the argument number of args[0].
  std::string explain(std::string error, std::size_t first) const;

  /// The env node or callback of that name, or null / nil.
  engine::Node::Ptr node(const std::string& name) const;
  zero::Value callback(const std::string& name) const;
  /// The name an env node or callback has, or "" for another value.
  std::string envName(const zero::Value& v) const;

  const std::vector<std::pair<std::string, engine::Node::Ptr>>& nodes() const { return nodes_; }
  const std::vector<std::pair<std::string, engine::Node::Ptr>>& textNodes() const {
    return textNodes_;
  }
  /// Callback name and its count of calls, in env order.
  const std::vector<std::pair<std::string, std::shared_ptr<std::int64_t>>>& counts() const {
    return counts_;
  }
  /// The callback of that function, or "".
  std::string_view callbackName(const zero::Function& f) const;

  /// env.advance_frames, or -1 when absent.
  std::int64_t advanceFrames() const { return advanceFrames_; }
  /// Checks that the frames fit what one call may record (kMaxUiFrameEntries).
  void checkFrames(bool withMotion) const;

 private:
  void setCheckSkin(const Json& v, const std::string& where);
  void setSwitch(const Json& v, const std::string& where);
  void setIsNewVip(const Json& v, const std::string& where);
  void setUser(const Json& v, const std::string& where);
  void setBanben(const Json& v, const std::string& where);
  void setConf(const Json& v, const std::string& where);
  void setHeadConf(const Json& v, const std::string& where);
  void setFrameConf(const Json& v, const std::string& where);
  void setServantDress(const Json& v, const std::string& where);
  void setWifeDress(const Json& v, const std::string& where);
  void setDress(const Json& v, const std::string& where);
  void setUniverse(const Json& v, const std::string& where);
  void setAwards(const Json& v, const std::string& where);
  void setUid(const Json& v, const std::string& where);
  void setStorage(const Json& v, const std::string& where);
  void setLang(const Json& v, const std::string& where);
  void setFiles(const Json& v, const std::string& where);
  void setScripts(const Json& v, const std::string& where);
  void setLayouts(const Json& v, const std::string& where);
  void setNow(const Json& v, const std::string& where);
  void setScreen(const Json& v, const std::string& where);
  void setNodes(const Json& v, const std::string& where);
  void setCallbacks(const Json& v, const std::string& where);
  void setAdvanceFrames(const Json& v, const std::string& where);

  template <class Memory, class Interface>
  Memory& proxy();
  // A node of a description; `height` gets how deep its nested children go.
  engine::Node::Ptr makeNode(const Json& desc, const std::string& name, const std::string& where,
                             int& height);
  void countNodes(std::int64_t n, const std::string& where);
  zero::Value resolve(const zero::Value& v);

  gameui::Environment env_;
  std::vector<std::pair<std::string, engine::Node::Ptr>> nodes_;
  // Names come from the line: their index is keyed (see keyed_hash.hpp).
  std::unordered_map<std::string, std::size_t, KeyedTextHash, std::equal_to<>> nodeIndex_;
  std::vector<std::pair<std::string, zero::Value>> callbacks_;
  std::unordered_map<std::string, std::size_t, KeyedTextHash, std::equal_to<>> callbackIndex_;
  std::vector<std::pair<std::string, std::shared_ptr<std::int64_t>>> counts_;
  // The env name of each env node and callback function.
  std::unordered_map<const void*, std::string> names_;
  std::vector<std::pair<std::string, engine::Node::Ptr>> textNodes_;
  std::vector<std::pair<std::size_t, std::string>> unresolved_;
  std::int64_t made_ = 0;
  std::int64_t advanceFrames_ = -1;
};

}  // namespace quorin::tools::ui
