#pragma once
// JSON views of built trees and results, in the layout files' terms.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <quorin/engine/node.hpp>
#include <quorin/stu/layout_result.hpp>
#include <quorin/zero/json_writer.hpp>

namespace quorin::stu {

/// Callback names by node, as seen by a recording provider.
using CallbackNames = std::map<const engine::Node*, std::string>;

/// The subtree as {kind, name, tag, props, children}: props are read back from
/// the nodes, each one written when it differs from the kind's default or the
/// kind always writes it; "callback" comes from `callbacks`. The layout
/// component's margins and percentages are written where they depart from
/// the layout rule (at four decimals); `designSize`, the layout's design
/// size, is what the rule places the root's direct children against.
/// Read back as a layout, the dump builds the same tree.
nlohmann::ordered_json treeToJson(const engine::Node& root, const CallbackNames& callbacks = {},
                                  std::optional<engine::Size> designSize = {});
/// The same tree written to `w` as it is walked, so that the writer's bound
/// stops a tree too big to write; `more`, when given, writes further members
/// into the root's object before it closes.
void writeTree(zero::JsonWriter& w, const engine::Node& root, const CallbackNames& callbacks = {},
               std::optional<engine::Size> designSize = {},
               const std::function<void(zero::JsonWriter&)>& more = {});
/// Every property that a node of the kind has, as a fresh node of it reads.
nlohmann::ordered_json kindDefaults(engine::NodeKind kind);
/// The members of a result: root, animation, and in keyed results every node
/// key (kind and pre-order path) and timeline key (kind and bound node).
/// What the result lacks (a root, the animation, a key's node) is null.
nlohmann::ordered_json membersToJson(const LayoutResult& result);

}  // namespace quorin::stu
