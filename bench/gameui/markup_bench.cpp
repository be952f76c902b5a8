// The markup writers on chat texts of 4 KiB and 256 KiB with colour codes and
// emoticons, against a byte-by-byte copy of the same text. Compare the
// bytes per second: the writers should keep their rate from the small text
// to the large one (within 1.5 times) and stay within 5 times the copy.

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/markup.hpp>

namespace gameui = quorin::gameui;

namespace {

// Codes, line breaks, emoticons that exist and one that does not, escapes.
std::string chatText(std::size_t size) {
  static const std::string piece =
      "Hello #Hfriend[smile], see #nthe [wave] news\\n#K\xe4\xb8\xad\xe6\x96\x87[\xe7\xac\x91] "
      "& <b>bold</b> [nope] #xa\n";
  std::string s;
  s.reserve(size + piece.size());
  while (s.size() < size) s += piece;
  s.resize(size);
  return s;
}

struct Fixture {
  gameui::Environment env;
  Fixture() {
    for (const char* n : {"smile", "wave", "\xe7\xac\x91"})
      env.files().addFile("assetsRes/res/friends/emotion/" + std::string(n) + ".png");
  }
};

void BM_CopyBytes(benchmark::State& state) {
  const std::string text = chatText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
      out.push_back(c);
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FormatRichText(benchmark::State& state) {
  Fixture f;
  const std::string text = chatText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gameui::formatRichText(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FormatStrForChat(benchmark::State& state) {
  Fixture f;
  const std::string text = chatText(static_cast<std::size_t>(state.range(0)));
  const quorin::zero::Value color = gameui::colorValue({255, 0, 16});
  for (auto _ : state) benchmark::DoNotOptimize(gameui::formatStrForChat(text, color));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Links with many distinct addresses: the text is walked once, not once per address.
void BM_LinksManyAddresses(benchmark::State& state) {
  Fixture f;
  std::string text;
  for (int k = 0; static_cast<std::int64_t>(text.size()) < state.range(0); ++k)
    text += "see {http://a.b/" + std::to_string(k) + "} & ";
  for (auto _ : state) benchmark::DoNotOptimize(gameui::getRichTxtWithLinkFormatStr(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// On a shared machine the fastest of several repetitions is the steadiest
// figure: run with --benchmark_repetitions=10 and compare the "_min" rows.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_CopyBytes)->Arg(4 << 10)->Arg(256 << 10)->ComputeStatistics("min", fastest);
BENCHMARK(BM_FormatRichText)->Arg(4 << 10)->Arg(256 << 10)->ComputeStatistics("min", fastest);
BENCHMARK(BM_FormatStrForChat)->Arg(4 << 10)->Arg(256 << 10)->ComputeStatistics("min", fastest);
BENCHMARK(BM_LinksManyAddresses)->Arg(4 << 10)->Arg(256 << 10)->ComputeStatistics("min", fastest);
