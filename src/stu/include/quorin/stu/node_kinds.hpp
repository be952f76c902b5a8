#pragma once
// Node kinds by the names the layout files use.

#include <optional>
#include <string>
#include <string_view>

#include <quorin/engine/node.hpp>

namespace quorin::stu {

/// Whether layout files may name the kind (the table in engine/node_kinds.def).
bool isLayoutKind(engine::NodeKind kind);
/// The kind of a kind name that layouts may use ("imageView"), or nullopt.
std::optional<engine::NodeKind> kindFromName(std::string_view name);
/// A fresh node of a kind with every default (a sprite or particle system of no file).
engine::Node::Ptr makeNodeOfKind(engine::NodeKind kind, const std::string& file = {});

}  // namespace quorin::stu
