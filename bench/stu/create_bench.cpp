// Creating a layout from its description against deep-copying its finished
// tree: the two ways a screen can get a fresh set of templates. Measured on
// the palette and on a catalogue-sized keyed module (822 nodes) made here.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include <quorin/stu/layout_library.hpp>

namespace {

using quorin::stu::create;
using quorin::stu::LayoutLibrary;

constexpr const char* kCatalogue = "bench/catalogue";

// A keyed catalogue: 76 groups under the top node, holding 745 pictures in
// all (sprites with a blend function, image views at their layout size);
// some names repeat across groups, as catalogue keys do.
void registerCatalogue(LayoutLibrary& library) {
  std::string groups;
  int picture = 0;
  for (int g = 0; g < 76; ++g) {
    if (g) groups += ",\n";
    groups += R"({"kind": "node", "name": "group)" + std::to_string(g) +
              R"(", "props": {"position": [)" + std::to_string(g * 12) + R"(, 40]}, "children": [)";
    const int count = g < 61 ? 10 : 9;  // 61 * 10 + 15 * 9 = 745
    for (int k = 0; k < count; ++k, ++picture) {
      if (k) groups += ", ";
      const std::string name = k == 0 ? "bg" : "Image_" + std::to_string(picture);
      const std::string at =
          "[" + std::to_string(k * 31 - 120) + ", " + std::to_string(k * 7) + "]";
      if (k % 2)
        groups += R"({"kind": "sprite", "name": ")" + name + R"(", "tag": )" +
                  std::to_string(1000 + picture) + R"(, "props": {"image": "res/p)" +
                  std::to_string(picture) + R"(.png", "position": )" + at +
                  R"(, "size": [64, 48], "blend": [1, 771]}})";
      else
        groups += R"({"kind": "imageView", "name": ")" + name + R"(", "tag": )" +
                  std::to_string(1000 + picture) + R"(, "props": {"image": "res/p)" +
                  std::to_string(picture) + R"(.jpg", "position": )" + at +
                  R"(, "size": [96, 40]}})";
    }
    groups += "]}";
  }
  library.registerModule(kCatalogue, R"({"module": "stu/bench/catalogue",
      "style": "keyed", "file": "catalogue.json", "designSize": [960, 640],
      "animation": {"duration": 0, "speed": 1.0},
      "root": {"kind": "node", "name": "Scene", "children": [)" +
                                         groups + "]}}");
}

// Each benchmark's own library: the embedded modules, and the catalogue
// when it is the module measured.
LayoutLibrary libraryFor(const char* module) {
  LayoutLibrary library;
  if (std::string_view(module) == kCatalogue) registerCatalogue(library);
  return library;
}

void createLoop(benchmark::State& state, const char* module) {
  const LayoutLibrary library = libraryFor(module);
  create(library, module);  // parse the description once, outside the loop
  for (auto _ : state) {
    auto result = create(library, module);
    benchmark::DoNotOptimize(result.root().get());
  }
  state.counters["nodes"] = static_cast<double>(create(library, module).root()->subtreeSize());
}

void cloneLoop(benchmark::State& state, const char* module) {
  const LayoutLibrary library = libraryFor(module);
  const auto finished = create(library, module);
  for (auto _ : state) {
    auto copy = finished.root()->clone();
    benchmark::DoNotOptimize(copy.get());
  }
  state.counters["nodes"] = static_cast<double>(finished.root()->subtreeSize());
}

void BM_CreateLibrary(benchmark::State& state) { createLoop(state, "chat/library"); }
void BM_CloneLibraryTree(benchmark::State& state) { cloneLoop(state, "chat/library"); }
void BM_CreateCatalogue(benchmark::State& state) { createLoop(state, kCatalogue); }
void BM_CloneCatalogueTree(benchmark::State& state) { cloneLoop(state, kCatalogue); }
void BM_CreateNewMainView(benchmark::State& state) {
  createLoop(state, "activity/newAnniversary/newMainView");
}
void BM_CloneNewMainViewTree(benchmark::State& state) {
  cloneLoop(state, "activity/newAnniversary/newMainView");
}
BENCHMARK(BM_CreateLibrary);
BENCHMARK(BM_CloneLibraryTree);
BENCHMARK(BM_CreateCatalogue);
BENCHMARK(BM_CloneCatalogueTree);
BENCHMARK(BM_CreateNewMainView);
BENCHMARK(BM_CloneNewMainViewTree);

// The shipped catalogues, when the library embeds them.
const bool kShipped = [] {
  const LayoutLibrary library;
  for (const char* m : {"res/res", "res/tamo", "res/drask", "dress/skinRes", "courtyard/textures",
                        "res/pesk", "chat/Node", "res/dorvres", "res/folen"})
    if (library.exists(m)) {
      benchmark::RegisterBenchmark((std::string("BM_Create/") + m).c_str(),
                                   [m](benchmark::State& s) { createLoop(s, m); });
      benchmark::RegisterBenchmark((std::string("BM_Clone/") + m).c_str(),
                                   [m](benchmark::State& s) { cloneLoop(s, m); });
    }
  return true;
}();

}  // namespace
