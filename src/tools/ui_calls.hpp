#pragma once
// `quorin ui`: calls of the helper table from JSON lines, each in a fresh
// environment (the format is described in docs/ui-calls.md).

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <quorin/engine/node.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/zero/value.hpp>

#include "commands.hpp"

namespace quorin::tools {

class CallEnv;

/// The environment of one call, set up from a call's "env" object: what
/// `quorin ui` makes before each call, for tests that check the set-up.
/// Beyond the format's rules: `advance_frames` is at most 216,000 (an hour),
/// a callback name is given once and names no node of env.nodes, and a
/// layout module that no one holds is made as a stand-in when a helper
/// creates it.
class UiCallEnv {
 public:
  /// Throws quorin::Error naming the env key that is wrong.
  explicit UiCallEnv(const nlohmann::ordered_json& env);
  ~UiCallEnv();
  gameui::Environment& environment();
  /// The node of env.nodes or callback of env.callbacks of that name, or null / nil.
  engine::Node::Ptr node(const std::string& name) const;
  zero::Value callback(const std::string& name) const;
  /// The call's arguments with "$name" texts resolved.
  std::vector<zero::Value> arguments(const nlohmann::ordered_json& args);
  CallEnv& impl() { return *impl_; }

 private:
  std::unique_ptr<CallEnv> impl_;
};

/// The property-list atlas an env file entry with "frames" holds: format 2,
/// each frame 1 x 1 pixels at the origin of the atlas image (the atlas's
/// file name with ".png" for ".plist", beside it).
std::string atlasPlist(const std::vector<std::string>& frames, const std::string& path);

/// The output object of one input line (a JSON call object). A line that
/// cannot be read, names no helper or sets up a bad environment gives
/// {"error": ...} alone; a call that raised carries "error" beside the rest.
/// `table` is the helper table to call (UICommon unless a test gives another).
nlohmann::ordered_json runUiCall(std::string_view line);
nlohmann::ordered_json runUiCall(std::string_view line, const gameui::HelperTable& table);

/// Runs every line of `in`, writing one output line each to `out`; blank
/// lines are skipped. With "--list", prints the table's entries instead (one
/// gameui::describe line each), with "--list --names" only their names.
/// Returns 0 unless `in` could not be read.
int runUiStream(Args args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace quorin::tools
