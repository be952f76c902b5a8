#pragma once
// The named values helpers keep on a caller's node, as script-layer values.

#include <any>
#include <string>
#include <string_view>

#include <quorin/engine/node.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// The value under `key`, or nil (also for a value that is not a zero::Value).
inline zero::Value nodeValue(const engine::Node& n, std::string_view key) {
  if (const std::any* a = n.value(key))
    if (const auto* v = std::any_cast<zero::Value>(a)) return *v;
  return zero::Value();
}
inline void setNodeValue(engine::Node& n, std::string_view key, zero::Value v) {
  n.setValue(std::string(key), std::any(std::move(v)));
}
inline void eraseNodeValue(engine::Node& n, std::string_view key) { n.eraseValue(key); }

}  // namespace quorin::gameui
