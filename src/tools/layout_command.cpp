// quorin layout [PATH [--members] | --list]: prints a freshly created layout,
// or the modules it can create.

#include <ostream>

#include <quorin/quote_text.hpp>
#include <quorin/stu/layout_library.hpp>
#include <quorin/stu/tree_json.hpp>

#include "commands.hpp"

namespace quorin::tools {

namespace {

constexpr const char* kUsage = "usage: quorin layout [PATH [--members] | --list]\n";

}  // namespace

int runLayout(Args args, std::ostream& out, std::ostream& err) {
  std::string path, stray;
  bool members = false, list = false, pathGiven = false;
  for (const std::string& a : args) {
    if (a == "--members") {
      members = true;
    } else if (a == "--list") {
      list = true;
    } else if (!pathGiven && !a.starts_with("-")) {
      path = a;
      pathGiven = true;
    } else if (stray.empty()) {
      // Only the first stray argument is kept, and it is reported after the loop, so that an empty
      // path is named before it.
      stray = strayArgument(a);
    }
  }
  const auto mistake = [&err](std::string_view problem) {
    return usageMistake(err, "layout", problem, kUsage);
  };
  // Must come before the listing below, which takes an empty path to mean that none was given and
  // would print every module.
  if (pathGiven && path.empty()) return mistake("the module path is empty");
  if (!stray.empty()) return mistake(stray);
  if (list && pathGiven) return mistake("--list takes no module path");
  if (list && members) return mistake("--members goes with a module path, not with --list");
  if (members && !pathGiven) return mistake("--members needs a module path");
  const stu::LayoutLibrary library;
  // Reached with an empty path both for --list and for no arguments at all.
  if (path.empty()) {
    for (const std::string& m : library.modules()) out << m << "\n";
    return 0;
  }
  if (!library.exists(path)) {
    err << "quorin layout: no layout module " << quoteText(path) << "; nearest:";
    const char* sep = " ";
    for (const std::string& m : library.nearest(path)) {
      err << sep << m;
      sep = ", ";
    }
    err << " (quorin layout --list lists them all)\n";
    return 1;
  }
  // A provider that only records the callback names, so that they print.
  stu::CallbackNames callbacks;
  // The names are keyed by node address, so result has to stay alive until treeToJson() has looked
  // them up. The handler returned is empty: nothing is clicked here.
  const stu::LayoutResult result =
      stu::create(library, path, [&](std::string_view, engine::Node& node, std::string_view name) {
        callbacks[&node] = std::string(name);
        return engine::ClickHandler{};
      });
  // The members form does not use the recorded names; only the tree form prints them.
  if (members)
    out << stu::membersToJson(result).dump(2) << "\n";
  else
    out << stu::treeToJson(*result.root(), callbacks, library.description(path).designSize).dump(2)
        << "\n";
  return 0;
}

}  // namespace quorin::tools
