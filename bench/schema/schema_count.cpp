// Runs a fixed number of `new`s or deep copies of a tree, for instruction
// counts under callgrind: the difference between a run of N and a run of 0
// divided by N is the cost of one call, including dropping the tree.
//
//   schema_count new|copy sc|cs|<constructor> N

#include <cstdio>
#include <cstdlib>
#include <string>

#include <quorin/schema/internal/schema.hpp>

namespace {

quorin::zero::RecordRef build(const quorin::schema::Schema& s, const std::string& what) {
  if (what == "sc") return s.module().sc.new_();
  if (what == "cs") return s.module().cs.new_();
  return s.run(what);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: schema_count new|copy sc|cs|<constructor> N\n");
    return 2;
  }
  const std::string mode = argv[1], what = argv[2];
  const long n = std::strtol(argv[3], nullptr, 10);
  const quorin::schema::Schema& s = quorin::schema::loadedSchema();
  quorin::zero::RecordRef tree = build(s, what);
  std::size_t sizes = 0;
  for (long i = 0; i < n; ++i) {
    quorin::zero::RecordRef r = mode == "copy" ? tree->clone() : build(s, what);
    sizes += r->size();
  }
  std::printf("%zu\n", sizes);
  return 0;
}
