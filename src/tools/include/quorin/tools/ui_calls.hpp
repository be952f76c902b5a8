#pragma once
// `quorin ui`: calls of the helper table from JSON lines, each in a fresh
// environment (the format is described in docs/ui-calls.md).

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <quorin/engine/node.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::tools {

namespace ui {
class CallEnv;
}

/// Bounds of one input line and of what one call may make and record.
/// The most bytes a line may hold (its newline aside).
inline constexpr std::size_t kMaxUiLineBytes = std::size_t{4} << 20;
/// The deepest nesting of arrays and objects in a line; the values in it
/// (arguments, env values) nest at most zero::kMaxJsonDepth deep, and nested
/// children lists of env.nodes (two levels of the line a node) at most
/// kMaxUiNodeDepth.
inline constexpr int kMaxUiLineDepth = 1024;
/// The most nodes env.nodes may make in one call, children included.
inline constexpr std::int64_t kMaxUiNodes = 10000;
/// The most frames a call may ask to run after it: an hour at 60 a second.
inline constexpr std::int64_t kMaxUiFrames = 60 * 60 * 60;
/// The most entries the frames of one call may record: each frame counts
/// one, plus one per text node and per callback, plus five per env node
/// when the call asks for "motion".
inline constexpr std::int64_t kMaxUiFrameEntries = 1000000;
/// The most bytes one output line may hold (its newline aside); a call whose
/// output would be longer, frames and all, gets an error line instead.
inline constexpr std::size_t kMaxUiOutputBytes = std::size_t{64} << 20;
/// The deepest env.nodes may nest nodes, counting the chains of "parent"
/// and nested children together (a node alone is one level).
inline constexpr int kMaxUiNodeDepth = 256;
/// The most callbacks env.callbacks may name.
inline constexpr std::int64_t kMaxUiCallbacks = 10000;
/// The most nodes one call may make, whoever makes them: env.nodes, the
/// helper, the frames after it.
inline constexpr std::int64_t kMaxUiCallNodes = 100000;

/// The environment of one call, set up from a call's "env" object: what
/// `quorin ui` makes before each call, for tests that check the set-up.
/// Beyond the format's rules: `advance_frames` is at most kMaxUiFrames,
/// env.nodes makes at most kMaxUiNodes nodes nested at most kMaxUiNodeDepth
/// deep, env.callbacks names at most kMaxUiCallbacks callbacks, each once
/// and none that is a node of env.nodes, and a layout module that no one
/// holds is made as a stand-in when a helper creates it.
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

 private:
  std::unique_ptr<ui::CallEnv> impl_;
};

/// The keys of "env" in the order the format lists them, each with its own
/// setter in the set-up.
std::vector<std::string_view> uiEnvKeys();

/// The property-list atlas an env file entry with "frames" holds: format 2,
/// each frame 1 x 1 pixels at the origin of the atlas image (the atlas's
/// file name with ".png" for ".plist", beside it).
std::string atlasPlist(const std::vector<std::string>& frames, const std::string& path);

/// The output line of one input line (a JSON call object), without its
/// newline, in time and memory linear in the line and the output. A line
/// that cannot be read, names no helper or sets up a bad environment gives
/// {"error": ...} alone, and so does a call whose output would pass
/// kMaxUiOutputBytes or that runs out of memory; a call that raised carries
/// "error" beside the rest. `table` is the helper table to call (UICommon
/// unless a test gives another).
std::string runUiLine(std::string_view line);
std::string runUiLine(std::string_view line, const gameui::HelperTable& table);
/// The same output line as a document.
nlohmann::ordered_json runUiCall(std::string_view line);
nlohmann::ordered_json runUiCall(std::string_view line, const gameui::HelperTable& table);

/// Runs every line of `in`, writing one output line each to `out` and
/// flushing it; blank lines are skipped, and a line longer than
/// kMaxUiLineBytes gets an error line and is read past. While it runs, a
/// reserve of memory is held for a call that runs out of it, so that the
/// call can unwind and answer with an error line (the run's new-handler;
/// the previous one is restored after). With "--list",
/// prints the table's entries instead (one gameui::describe line each), with
/// "--list --names" only their names. Returns 0, or 1 when `in` could not be
/// read (said on `err`) or `out` failed a write (the run stops there, for
/// the caller to say).
int runUiStream(std::span<const std::string> args, std::istream& in, std::ostream& out,
                std::ostream& err);
int runUiStream(std::span<const std::string> args, std::istream& in, std::ostream& out,
                std::ostream& err, const gameui::HelperTable& table);
/// The same, reading the file descriptor `fd` (standard input for the
/// tool); a read error is named on `err`, and a descriptor opened
/// non-blocking is waited on for more input.
int runUiFile(std::span<const std::string> args, int fd, std::ostream& out, std::ostream& err);

}  // namespace quorin::tools
