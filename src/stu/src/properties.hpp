#pragma once
// The property table: every property a layout file may set, with its value
// type, the kinds that have it, its set-up step, and how it is applied to
// and read back from a node (private to the layout runtime).

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include <quorin/engine/node.hpp>
#include <quorin/stu/description.hpp>
#include <quorin/stu/node_kinds.hpp>

namespace quorin::stu {

enum class ValueType : std::uint8_t {
  Bool,
  Int,  ///< whole number within [lo, hi]
  Number,
  String,
  Pair,    ///< [a, b]
  Color3,  ///< [r, g, b], each 0..255
  Color4,  ///< [r, g, b, a]
  Rect,    ///< [x, y, w, h]
  BoolPair,
  Outline,  ///< {"color": Color4, "width": Number}
  Margins,  ///< {"left", "right", "top", "bottom"}
  Blend,    ///< [src, dst] blend factor numbers
};

/// A set of node kinds: bit k for kind k.
using KindMask = std::uint32_t;
static_assert(engine::kNodeKindCount <= std::numeric_limits<KindMask>::digits,
              "the node kinds must fit the property table's kind masks");

constexpr KindMask kindBit(engine::NodeKind k) { return KindMask{1} << static_cast<unsigned>(k); }

struct PropertyDef {
  std::string_view key;
  ValueType type;
  KindMask kinds;     ///< kinds that have the property
  KindMask required;  ///< kinds on which every node sets it
  int step;           ///< set-up step; applied by the builder when apply is null
  /// Range of every number of the value (Outline: of its width); for
  /// String, lo is the least length.
  double lo, hi;
  void (*apply)(engine::Node&, const PropValue&);
  std::optional<PropValue> (*read)(const engine::Node&);
};

/// The table, in set-up order within each step.
std::span<const PropertyDef> propertyTable();
const PropertyDef* findProperty(std::string_view key);
/// A set of the table's properties: bit i for its entry i.
using PropertyMask = std::uint64_t;
/// The index of an entry of the table, or -1 when `def` is none of them.
int propertyIndex(const PropertyDef* def);

/// Throws quorin::Error, naming desc.module and the node's path, for a node
/// that breaks a rule of parseLayout on nodes: a kind layouts do not have;
/// a tag out of bounds; a property entry of no definition, given twice, or
/// of another kind; a required property missing; a property value the reader
/// would refuse (out of its bounds, not whole, no blend factor, an empty
/// name); a top node of another kind than "node", with properties or a tag;
/// a duplicate label; nodes nested too deep.
void checkNodes(const LayoutDesc& desc);
/// Throws quorin::Error, naming desc.module and the place ("top level",
/// "animation", "timelines[i].frames[k]"), for a value outside the nodes
/// that parseLayout would refuse: an empty module or file name, a style or
/// timeline kind of no name, a design size, duration, speed or frame value
/// out of bounds, frames not in rising index order.
void checkTopLevel(const LayoutDesc& desc);
/// prepare() without its checks, for a description that parseLayout has
/// just read and checked by the same rules.
void planChecked(LayoutDesc& desc);

/// The size a layout gave a text that sizes itself to its string (the text
/// keeps its own measure), or none.
std::optional<engine::Size> recordedTextSize(const engine::Node& node);

}  // namespace quorin::stu
