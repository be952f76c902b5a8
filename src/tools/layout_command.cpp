// quorin layout PATH [--members]: prints a freshly created layout.

#include <ostream>

#include <quorin/stu/registry.hpp>
#include <quorin/stu/tree_json.hpp>

#include "commands.hpp"

namespace quorin::tools {

int runLayout(Args args, std::ostream& out, std::ostream& err) {
  std::string path;
  bool members = false;
  for (const std::string& a : args) {
    if (a == "--members") {
      members = true;
    } else if (path.empty() && !a.starts_with("-")) {
      path = a;
    } else {
      err << "usage: quorin layout PATH [--members]\n";
      return 2;
    }
  }
  if (path.empty()) {
    err << "usage: quorin layout PATH [--members]\n";
    return 2;
  }
  if (!stu::exists(path)) {
    err << "quorin layout: no layout module '" << path << "'; registered:";
    for (const std::string& m : stu::modules()) err << ' ' << m;
    err << "\n";
    return 1;
  }
  // A provider that only records the callback names, so that they print.
  stu::CallbackNames callbacks;
  const stu::LayoutResult result =
      stu::create(path, [&](std::string_view, engine::Node& node, std::string_view name) {
        callbacks[&node] = std::string(name);
        return engine::ClickHandler{};
      });
  if (members)
    out << stu::membersToJson(result).dump(2) << "\n";
  else
    out << stu::treeToJson(*result.root(), callbacks, stu::description(path).designSize).dump(2)
        << "\n";
  return 0;
}

}  // namespace quorin::tools
