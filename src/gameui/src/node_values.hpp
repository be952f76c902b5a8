#pragma once
// The named values helpers keep on a caller's node.

#include <string>
#include <string_view>

#include <quorin/engine/node.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// The value under `key`, or nil.
inline zero::Value nodeValue(const engine::Node& n, std::string_view key) {
  const zero::Value* v = n.value(key);
  return v ? *v : zero::Value();
}
inline void setNodeValue(engine::Node& n, std::string_view key, zero::Value v) {
  n.setValue(std::string(key), std::move(v));
}
inline void eraseNodeValue(engine::Node& n, std::string_view key) { n.eraseValue(key); }

}  // namespace quorin::gameui
