// The `quorin ui` runner over the helper tests' case files (their "want"
// keys taken out), one long line of arguments, and big lines of each shape.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <quorin/tools/ui_calls.hpp>

#include "../../tests/support/hash_collisions.hpp"

namespace {

// The calls of a case file, one a line.
std::string calls(const std::string& file) {
  std::ifstream in(std::string(QUORIN_SOURCE_DIR) + "/tests/gameui/cases/" + file);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    auto call = nlohmann::ordered_json::parse(l);
    for (auto it = call.begin(); it != call.end();)
      it = it.key().starts_with("want") ? call.erase(it) : std::next(it);
    out += call.dump() + "\n";
  }
  return out;
}

void BM_UiCaseFile(benchmark::State& state, const std::string& file) {
  const std::string input = calls(file);
  for (auto _ : state) {
    std::istringstream in(input);
    std::ostringstream out, err;
    benchmark::DoNotOptimize(quorin::tools::runUiStream({}, in, out, err));
  }
}
BENCHMARK_CAPTURE(BM_UiCaseFile, formatting, std::string("formatting.jsonl"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UiCaseFile, paths, std::string("paths.jsonl"))->Unit(benchmark::kMillisecond);

// A call whose arguments are 100,000 numbers: parsing, reading and writing them.
void BM_UiLongArgs(benchmark::State& state) {
  std::string line = R"({"fn": "getIconUrl", "args": [1)";
  for (int i = 0; i < 100000; ++i) line += ", " + std::to_string(i);
  line += "]}";
  for (auto _ : state) benchmark::DoNotOptimize(quorin::tools::runUiCall(line));
}
BENCHMARK(BM_UiLongArgs)->Unit(benchmark::kMillisecond);

// Big lines of one shape each, from 100 KB to just under kMaxUiLineBytes, each
// inside the other bounds so that the call is answered: the cost per input
// byte of runUiLine. A shape grows by repeating a part of fixed size, or by
// one text growing.

// Text of `n` bytes, plain ASCII (nothing to escape).
std::string filler(std::size_t n) {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  s.reserve(n);
  while (s.size() < n) s += kAlphabet.substr(0, std::min(kAlphabet.size(), n - s.size()));
  return s;
}

// `head`, then `part(i)` for i = 0, 1, ... separated by commas, then `tail`,
// stopping before the line would pass `size` bytes.
template <typename Part>
std::string repeated(std::size_t size, std::string_view head, std::string_view tail, Part part) {
  std::string line(head);
  line.reserve(size);
  for (std::size_t i = 0;; ++i) {
    std::string p = (i ? "," : "") + part(i);
    if (line.size() + p.size() + tail.size() > size) break;
    line += p;
  }
  line += tail;
  return line;
}

// Runs `line` once to check its output, then times it. The output must be
// an object without "error", or, when `expectArgsAfter`, one that holds
// "args_after" (the helper refuses the arguments but the line is read); a
// line past a bound, the output bound included, gets "error" alone.
void runBigLine(benchmark::State& state, const std::string& line, bool expectArgsAfter = false) {
  if (line.size() >= quorin::tools::kMaxUiLineBytes) {
    state.SkipWithError("the line passes kMaxUiLineBytes");
    return;
  }
  const std::string out = quorin::tools::runUiLine(line);
  const auto doc = nlohmann::json::parse(out, nullptr, false);
  if (!doc.is_object()) {
    state.SkipWithError("the output is not an object");
    return;
  }
  if (expectArgsAfter ? !doc.contains("args_after") : doc.contains("error")) {
    state.SkipWithError(("unexpected output: " + out.substr(0, 300)).c_str());
    return;
  }
  state.counters["line_bytes"] = static_cast<double>(line.size());
  state.counters["out_bytes"] = static_cast<double>(out.size());
  for (auto _ : state) benchmark::DoNotOptimize(quorin::tools::runUiLine(line));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

std::size_t target(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

void bigSizes(benchmark::internal::Benchmark* b) {
  b->Arg(100 << 10)->Arg(400 << 10)->Arg(1 << 20)->Arg(4000 << 10)->Unit(benchmark::kMillisecond);
}

// Frames recorded: the output holds the text once per frame and once in
// "nodes", 37 MB at 4,000 KB, under kMaxUiOutputBytes.
constexpr int kTextFrames = 8;

// One text node whose text fills the line, over kTextFrames frames.
void BM_UiBigText(benchmark::State& state) {
  const std::string head =
      R"({"fn":"getIconUrl","args":[1],"env":{"nodes":{"t":{"kind":"text","text":")";
  const std::string tail = R"("}},"advance_frames":)" + std::to_string(kTextFrames) + "}}";
  runBigLine(state, head + filler(target(state) - head.size() - tail.size()) + tail);
}
BENCHMARK(BM_UiBigText)->Apply(bigSizes);

// One callback whose name fills the line, over 4 frames.
void BM_UiBigCallbackName(benchmark::State& state) {
  const std::string head = R"({"fn":"getIconUrl","args":[1],"env":{"callbacks":[")";
  const std::string tail = R"("],"advance_frames":4}})";
  runBigLine(state, head + filler(target(state) - head.size() - tail.size()) + tail);
}
BENCHMARK(BM_UiBigCallbackName)->Apply(bigSizes);

// One table argument of many keys, "k0": 0, "k1": 1, ...; getIconUrl refuses
// it after the arguments are read.
void BM_UiBigArgKeys(benchmark::State& state) {
  runBigLine(
      state,
      repeated(target(state), R"({"fn":"getIconUrl","args":[{)", "}]}",
               [](std::size_t i) { return "\"k" + std::to_string(i) + "\":" + std::to_string(i); }),
      true);
}
BENCHMARK(BM_UiBigArgKeys)->Apply(bigSizes);

// env.lang of many entries, "key0": "v", ...
void BM_UiBigLang(benchmark::State& state) {
  runBigLine(state,
             repeated(target(state), R"({"fn":"getIconUrl","args":[1],"env":{"lang":{)", "}}}",
                      [](std::size_t i) { return "\"key" + std::to_string(i) + "\":\"v\""; }));
}
BENCHMARK(BM_UiBigLang)->Apply(bigSizes);

// Chains of parents side by side, kChainDepth nodes each: node i has parent
// n<i-1> unless it starts a chain. Each node carries a name of kLongName
// bytes, so that the line reaches 4 MB within kMaxUiNodes nodes (8,988 at
// 4,000 KB). The "nodes" output writes each node's subtree, so it grows with
// the chains' depth squared: 35 MB at 4,000 KB here, while 256-deep chains
// pass kMaxUiOutputBytes from 1 MB lines on.
constexpr std::size_t kChainDepth = 16;
constexpr std::size_t kLongName = 420;

void BM_UiBigNodeChains(benchmark::State& state) {
  const std::string name = filler(kLongName);
  runBigLine(state, repeated(target(state), R"({"fn":"getIconUrl","args":[1],"env":{"nodes":{)",
                             "}}}", [&](std::size_t i) {
                               std::string d =
                                   "\"n" + std::to_string(i) + "\":{\"name\":\"" + name + "\"";
                               if (i % kChainDepth != 0)
                                 d += ",\"parent\":\"n" + std::to_string(i - 1) + "\"";
                               return d + "}";
                             }));
}
BENCHMARK(BM_UiBigNodeChains)->Apply(bigSizes);

// Many callbacks of names of about kLongName bytes (9,572 at 4,000 KB, within
// kMaxUiCallbacks).
void BM_UiBigCallbacks(benchmark::State& state) {
  const std::string name = filler(kLongName);
  runBigLine(state,
             repeated(target(state), R"({"fn":"getIconUrl","args":[1],"env":{"callbacks":[)", "]}}",
                      [&](std::size_t i) { return "\"c" + std::to_string(i) + name + "\""; }));
}
BENCHMARK(BM_UiBigCallbacks)->Apply(bigSizes);

// Many "$n<i>" arguments naming env nodes {"n0":{}, ...}: one node per
// kBytesPerNode bytes of the line (9,990 at 4,000 KB, within kMaxUiNodes),
// the arguments cycling through them.
constexpr std::size_t kBytesPerNode = 410;

void BM_UiBigNodeArgs(benchmark::State& state) {
  const std::size_t nodes = target(state) / kBytesPerNode;
  std::string head = R"({"fn":"getIconUrl","env":{"nodes":{)";
  for (std::size_t i = 0; i < nodes; ++i)
    head += (i ? ",\"n" : "\"n") + std::to_string(i) + "\":{}";
  head += R"(}},"args":[1,)";
  runBigLine(state, repeated(target(state), head, "]}", [&](std::size_t i) {
               return "\"$n" + std::to_string(i % nodes) + "\"";
             }));
}
BENCHMARK(BM_UiBigNodeArgs)->Apply(bigSizes);

// A strToTable literal {k0=0,k1=1,...}, within the literal reader's 1 MiB.
void BM_UiBigLiteral(benchmark::State& state) {
  runBigLine(state, repeated(target(state), R"({"fn":"strToTable","args":["{)", "}\"]}",
                             [](std::size_t i) {
                               return "k" + std::to_string(i) + "=" + std::to_string(i);
                             }));
}
BENCHMARK(BM_UiBigLiteral)
    ->Arg(100 << 10)
    ->Arg(400 << 10)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// ---- Keys chosen to share a hash ----------------------------------------------
//
// The same line shapes with keys chosen to share one libstdc++ std::hash
// value (16-byte printable texts) or one bucket of its containers (whole
// numbers), against plain keys of the same sizes: a reader or table keyed by
// an unkeyed hash goes quadratic on the first kind.

enum class Keys { Plain, Chosen };

std::vector<std::string> keyTexts(Keys keys, std::size_t n) {
  if (keys == Keys::Chosen) return quorin::testing::collidingTexts(n);
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string k = "k" + std::to_string(i);
    out.push_back(k + std::string(16 - k.size(), '_'));
  }
  return out;
}

// `head`, then `part(i)` for i from 0 to n - 1 separated by commas, then `tail`.
template <typename Part>
std::string joined(std::size_t n, std::string_view head, std::string_view tail, Part part) {
  std::string line(head);
  for (std::size_t i = 0; i < n; ++i) line += (i ? "," : "") + part(i);
  line += tail;
  return line;
}

// One table argument of 180,000 keys (3.8 MB).
void BM_UiKeysInAnArgument(benchmark::State& state) {
  const auto keys = keyTexts(static_cast<Keys>(state.range(0)), 180000);
  runBigLine(state,
             joined(keys.size(), R"({"fn":"getIconUrl","args":[{)", "}]}",
                    [&](std::size_t i) { return "\"" + keys[i] + "\":1"; }),
             true);
}
BENCHMARK(BM_UiKeysInAnArgument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// env.lang of 20,000 keys.
void BM_UiKeysInLang(benchmark::State& state) {
  const auto keys = keyTexts(static_cast<Keys>(state.range(0)), 20000);
  runBigLine(state, joined(keys.size(), R"({"fn":"getIconUrl","args":[1],"env":{"lang":{)", "}}}",
                           [&](std::size_t i) { return "\"" + keys[i] + "\":\"v\""; }));
}
BENCHMARK(BM_UiKeysInLang)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 172,933 whole-number keys: 1, 2, 3, ... against multiples of the bucket
// count an index of that many keys grows to.
void BM_UiWholeKeysInAnArgument(benchmark::State& state) {
  const std::size_t n = 172933;
  const auto chosen = quorin::testing::collidingWholes(n);
  const bool plain = state.range(0) == 0;
  runBigLine(state,
             joined(n, R"({"fn":"getIconUrl","args":[{)", "}]}",
                    [&](std::size_t i) {
                      return "\"" +
                             std::to_string(plain ? static_cast<std::int64_t>(i + 1) : chosen[i]) +
                             "\":1";
                    }),
             true);
}
BENCHMARK(BM_UiWholeKeysInAnArgument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A strToTable literal of 40,000 keys ["<key>"]=1 (within 1 MiB).
void BM_UiKeysInALiteral(benchmark::State& state) {
  std::string literal = "{";
  for (const std::string& key : keyTexts(static_cast<Keys>(state.range(0)), 40000)) {
    literal += "[\"";
    for (const char c : key) {
      if (c == '"' || c == '\\') literal += '\\';
      literal += c;
    }
    literal += "\"]=1,";
  }
  literal += "}";
  runBigLine(state, R"({"fn":"strToTable","args":[)" + nlohmann::json(literal).dump() + "]}");
}
BENCHMARK(BM_UiKeysInALiteral)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
