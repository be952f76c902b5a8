#pragma once
// The one spelling of a layout module's name.

#include <algorithm>
#include <string>
#include <string_view>

namespace quorin {

/// The canonical path ("stu/chat/library") of a module name written with "/"
/// or "." between its parts, with or without the leading "stu" part
/// ("chat.library", "stu/chat/library", "stu.chat.library").
inline std::string modulePath(std::string_view name) {
  std::string p(name);
  std::replace(p.begin(), p.end(), '.', '/');
  if (p.starts_with("stu/")) return p;
  return "stu/" + p;
}

}  // namespace quorin
