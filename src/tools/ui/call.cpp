// quorin ui: one call from its JSON line to its output line.

#include <new>
#include <optional>
#include <string>

#include <quorin/engine/node_budget.hpp>
#include <quorin/error.hpp>
#include <quorin/tools/ui_calls.hpp>
#include <quorin/zero/json_parse.hpp>

#include "call_env.hpp"
#include "output.hpp"

namespace quorin::tools {

using ui::CallEnv;
using ui::errorLine;
using ui::Json;
using zero::Value;

namespace {

constexpr const char* kOutOfMemory = "the call ran out of memory";

static_assert(kMaxUiLineDepth <= zero::kReleaseJsonDepth,
              "a line's document is let go of in time linear in its size");

std::string outputTooLong(const std::string& at) {
  return "the output line is longer than " + std::to_string(kMaxUiOutputBytes) +
         " bytes, the most an output line may hold (passed while writing " + at + ")";
}

// The call's output line once the line is read; memory running out is left
// to the caller.
std::string runCall(const Json& call, const gameui::HelperTable& table) {
  if (!call.is_object()) return errorLine("a call must be a JSON object");
  for (const auto& [k, v] : call.items())
    if (k != "fn" && k != "args" && k != "env" && k != "method" && k != "motion")
      return errorLine("\"" + k + "\" is not a key of a call");
  static const Json kNull, kNoArgs = Json::array(), kNoEnv = Json::object(), kFalse = false;
  const auto member = [&call](const char* key, const Json& absent) -> const Json& {
    const auto it = call.find(key);
    return it == call.end() ? absent : *it;
  };
  const Json& fnJson = member("fn", kNull);
  if (!fnJson.is_string()) return errorLine("the call needs \"fn\", a text");
  const std::string& fn = fnJson.get_ref<const std::string&>();
  if (!table.find(fn)) return errorLine("UICommon has no helper \"" + fn + "\"");
  const Json& args = member("args", kNoArgs);
  if (!args.is_array()) return errorLine("\"args\" must be a list");
  const Json& env = member("env", kNoEnv);
  if (!env.is_object()) return errorLine("\"env\" must be an object");
  const Json& method = member("method", kFalse);
  if (!method.is_boolean()) return errorLine("\"method\" must be true or false");
  const Json& motion = member("motion", kFalse);
  if (!motion.is_boolean()) return errorLine("\"motion\" must be true or false");
  const bool withMotion = motion.get<bool>();
  if (withMotion && env.find("advance_frames") == env.end())
    return errorLine("\"motion\" is recorded in the frames: the call needs env.advance_frames");

  // Every node the call makes counts, from the set-up to the last frame
  // (writing the output aside); a call past the bound answers with the
  // bound alone, even when the helper caught the error and went on.
  std::optional<engine::NodeBudget> budget;
  budget.emplace(static_cast<std::size_t>(kMaxUiCallNodes), "the call made more than " +
                                                                std::to_string(kMaxUiCallNodes) +
                                                                " nodes, the most a call may make");
  const engine::NodeBudget& nodes = *budget;
  std::unique_ptr<CallEnv> ce;
  std::vector<Value> argv;
  try {
    ce = std::make_unique<CallEnv>(ui::platformOptions(env));
    ce->setUp(env);
    ce->checkFrames(withMotion);
    argv = ce->arguments(args);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    return errorLine(nodes.passed() ? nodes.message() : messageOf(e));
  }

  gameui::Results returns;
  std::string error;
  try {
    returns = method.get<bool>() ? table.callMethod(fn, argv) : table.call(fn, argv);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    error = ce->explain(messageOf(e), method.get<bool>() ? 2 : 1);
  }
  if (nodes.passed()) return errorLine(nodes.message());

  // The frames come last in the line but run first, since the rest shows
  // the state they leave; each is written as it runs, so that frames too
  // long to write stop at the bound.
  zero::JsonWriter frames(kMaxUiOutputBytes);
  std::int64_t k = 0;
  try {
    frames.beginArray();
    if (error.empty()) {
      try {
        for (k = 1; k <= ce->advanceFrames(); ++k) {
          ce->env().context().clock().stepFrames(1);
          ui::writeFrame(frames, *ce, k, withMotion);
        }
      } catch (const zero::JsonLimitError&) {
        throw;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& e) {
        error = messageOf(e);
      }
    }
    frames.endArray();
  } catch (const zero::JsonLimitError&) {
    return errorLine(
        outputTooLong("frame " + std::to_string(k) + " of " + std::to_string(ce->advanceFrames())));
  }
  if (nodes.passed()) return errorLine(nodes.message());
  budget.reset();

  zero::JsonWriter w(kMaxUiOutputBytes);
  std::string at = "the output";
  try {
    w.beginObject();
    ui::writeOutput(w, *ce, returns, argv, at);
    if (ce->advanceFrames() >= 0) {
      at = "frames";
      w.key("frames");
      w.raw(frames.text());
    }
    if (!error.empty()) {
      at = "error";
      w.key("error");
      ui::writeText(w, error);
    }
    w.endObject();
  } catch (const zero::JsonLimitError&) {
    return errorLine(outputTooLong("\"" + at + "\""));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    return errorLine("the call's results cannot be written: " + messageOf(e));
  }
  return w.take();
}

}  // namespace

std::vector<std::string_view> uiEnvKeys() {
  std::vector<std::string_view> keys;
  for (const auto& row : CallEnv::envKeys()) keys.push_back(row.key);
  return keys;
}

UiCallEnv::UiCallEnv(const Json& env) : impl_(std::make_unique<CallEnv>(ui::platformOptions(env))) {
  impl_->setUp(env);
}

UiCallEnv::~UiCallEnv() = default;

gameui::Environment& UiCallEnv::environment() { return impl_->env(); }
engine::Node::Ptr UiCallEnv::node(const std::string& name) const { return impl_->node(name); }
zero::Value UiCallEnv::callback(const std::string& name) const { return impl_->callback(name); }
std::vector<zero::Value> UiCallEnv::arguments(const Json& args) { return impl_->arguments(args); }

std::string runUiLine(std::string_view line) {
  return runUiLine(line, *gameui::HelperTable::get());
}

std::string runUiLine(std::string_view line, const gameui::HelperTable& table) {
  try {
    Json call;
    // The document goes without allocating on every way out, so that a
    // call that ran out of memory can still let go of it.
    struct Release {
      Json& document;
      ~Release() { zero::releaseJson(document); }
    } release{call};
    try {
      // The nesting is bounded while parsing, before anything walks the tree.
      call = zero::parseJson(line, kMaxUiLineDepth);
    } catch (const nlohmann::json::exception& e) {
      return errorLine(std::string("the line is not JSON: ") + e.what());
    } catch (const Error& e) {
      return errorLine("the line " + e.message());
    }
    // Caught here, so that the line's document is let go of only once what
    // the call made is.
    try {
      return runCall(call, table);
    } catch (const std::bad_alloc&) {
      return errorLine(kOutOfMemory);
    }
  } catch (const std::bad_alloc&) {
    return errorLine(kOutOfMemory);
  }
}

Json runUiCall(std::string_view line) { return runUiCall(line, *gameui::HelperTable::get()); }

Json runUiCall(std::string_view line, const gameui::HelperTable& table) {
  return zero::parseJson(runUiLine(line, table));
}

}  // namespace quorin::tools
