#pragma once
// Small helpers shared by the layout tests.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/node.hpp>
#include <quorin/stu/builder.hpp>
#include <quorin/stu/layout_library.hpp>

namespace quorin::stu {

/// The shipped modules: one library the layout tests share and never
/// register into (tests that register make their own).
inline const LayoutLibrary& shipped() {
  static const LayoutLibrary library;
  return library;
}

}  // namespace quorin::stu

namespace quorin::stu::testing {

/// The nth direct child of that name (0 = first); fails the test when absent.
inline engine::Node::Ptr child(const engine::Node::Ptr& parent, const std::string& name,
                               int nth = 0) {
  for (const auto& c : parent->children())
    if (c->name() == name && nth-- == 0) return c;
  ADD_FAILURE() << "no child '" << name << "' under '" << parent->name() << "'";
  return engine::Node::create();
}

inline int greatestDepth(engine::Node& root) {
  int depth = 0;
  root.visitPreOrder([&](engine::Node&, int d) { depth = std::max(depth, d); });
  return depth;
}

/// One provider request as seen from inside the provider.
struct Request {
  std::string file;
  engine::Node* node;
  std::string callback;
  bool hadParent;
  std::size_t children;
};

/// A provider that records each request and returns a handler that logs taps.
struct RecordingProvider {
  std::vector<Request> requests;
  std::vector<std::string> taps;

  CallbackProvider provider() {
    return [this](std::string_view file, engine::Node& node, std::string_view name) {
      requests.push_back({std::string(file), &node, std::string(name), node.parent() != nullptr,
                          node.children().size()});
      return [this, name = std::string(name)](engine::Widget&) { taps.push_back(name); };
    };
  }
  std::vector<std::string> callbackNames() const {
    std::vector<std::string> out;
    for (const Request& r : requests) out.push_back(r.callback);
    return out;
  }
};

}  // namespace quorin::stu::testing
