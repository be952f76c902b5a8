#pragma once
// Layout descriptions: the parsed, validated form of a layout file.
//
// A description is read once and is immutable; every create() builds a new
// tree from it. The file format is documented in stu/README.md.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/action_timeline.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/stu/layout_result.hpp>

namespace quorin::stu {

struct PropertyDef;
struct BuildPlan;

/// A property value in one form for every property type.
struct PropValue {
  bool flag = false;
  double number = 0;
  std::string text;
  double v[4] = {0, 0, 0, 0};  ///< pairs, colours, rectangles, margins (l, r, t, b)
  friend bool operator==(const PropValue&, const PropValue&) = default;
};

struct NodeDesc {
  engine::NodeKind kind = engine::NodeKind::Node;
  std::string name;
  std::optional<int> tag;
  std::string label;  ///< set only on timeline targets
  /// Properties in set-up order.
  std::vector<std::pair<const PropertyDef*, PropValue>> props;
  std::vector<NodeDesc> children;

  /// The value of a property, or null when the description does not set it
  /// (an entry of no definition, which prepare() refuses, is passed over).
  const PropValue* find(std::string_view key) const;
};

struct TimelineDesc {
  engine::TimelineKind kind;
  std::string target;  ///< the label of the node it drives
  std::vector<engine::Frame> frames;
};

/// The node keys of a keyed layout: every name in the order it is first
/// made (pre-order from the top node), and the slot of each.
struct KeyTable {
  std::vector<std::string> names;
  std::map<std::string, std::size_t, std::less<>> slots;
};

struct LayoutDesc {
  std::string module;  ///< "stu/chat/library"
  LayoutStyle style = LayoutStyle::Plain;
  std::string file;  ///< the file name passed to the callback provider
  /// The size against which the top node's children are placed (margins and
  /// percentages); the top node itself keeps no size.
  std::optional<engine::Size> designSize;
  NodeDesc root;
  int duration = 0;
  double speed = 1.0;
  std::vector<TimelineDesc> timelines;
  /// What the builder needs, worked out once from the above (set by
  /// prepare(); build() works one out per call when it is null).
  std::shared_ptr<const BuildPlan> plan;
};

/// Parses and validates a layout file. Throws quorin::Error, and nothing
/// else, naming `source` and the place (node path, "animation",
/// "timelines[i].frames[k]", ...) on: malformed JSON or nesting deeper than
/// the reader's bounds; a key given twice in one object; an unknown key or
/// property; a value of the wrong type or outside what a layout can mean
/// (see stu/README.md); a missing required value; a property that the node's
/// kind does not have; a duplicate label; frames not in rising index order;
/// a timeline whose target label no node carries.
LayoutDesc parseLayout(std::string_view json, std::string_view source);

/// Sets `plan` (parseLayout does so). Call it again after editing a
/// description. Throws quorin::Error, naming `module` and the node path (or
/// "top level", "animation", "timelines[i].frames[k]"), with parseLayout's
/// message on what it rejects: a kind that layouts do not have; a property
/// entry of no definition or given twice; a property that the node's kind
/// does not have; a missing required property; a value outside what a layout
/// can mean (a colour part of 300, a NaN, a tag, duration, speed or frame
/// out of bounds, frames not in rising index order, an empty name); a top
/// node of another kind than "node", with properties or with a tag; a
/// duplicate label; nodes nested too deep; and when a timeline's target is
/// no label.
void prepare(LayoutDesc& desc);

/// The path of a node of `desc` as messages name it ("Node/UI[2]/top[0]":
/// names from the top, each with its index among its siblings), or "" when
/// the node is not part of `desc`.
std::string nodePath(const LayoutDesc& desc, const NodeDesc& node);

}  // namespace quorin::stu
