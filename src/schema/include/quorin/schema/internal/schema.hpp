#pragma once
// Internal interface of the schema module, for tests and the quorin tool:
// the description reader, the descriptor pool, the constructor table and
// single constructors. Not part of the module's public face.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <quorin/keyed_hash.hpp>
#include <quorin/schema/quorin_data.hpp>
#include <quorin/zero/runtime.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::schema {

/// Which tree builds a type, derived from what the roots reach.
enum class Tree { State, Request, Both, RequestElement, Never };
std::string_view treeName(
    Tree t);  ///< "state", "request", "both", "request element", "never built"

struct TypeDesc;

/// A field's default, as the description writes it.
struct Default {
  enum class Kind { Number, Text, Record, Array, Enum };
  Kind kind = Kind::Number;
  std::int64_t number = 0;         ///< Number; Array with a number template
  std::string text;                ///< Text; Array with a text template
  std::string typeName;            ///< Record, Array of records, Enum: the referenced name
  bool scalarTemplate = false;     ///< Array: the template is `number` or `text`, not a record
  bool textTemplate = false;       ///< Array with a scalar template: "" rather than 0
  std::optional<std::string> key;  ///< Array: the key the data build declares
  int enumIndex = 0;               ///< Enum: position from 1

  /// A nested record or an array of records: typeName names a record type.
  bool holdsRecord() const {
    return kind == Kind::Record || (kind == Kind::Array && !scalarTemplate);
  }
};

struct FieldDesc {
  std::string name;
  Default value;
  bool secret = false;  ///< carries a password, token or identity number
  int line = 0;
};

/// One field as the constructor runs it: the hot part of a FieldDesc, kept
/// compact and contiguous per type.
struct BuildStep {
  Default::Kind kind = Default::Kind::Number;
  bool scalarTemplate = false;  ///< Array: of numbers or texts
  bool textTemplate = false;    ///< Array of scalars: of texts
  int enumIndex = 0;            ///< Enum: position from 1
  /// Number, Text: the default. Array: the key the data build declares, as
  /// a text (nil for none).
  zero::Value scalar;
  // The referenced type or enumeration, looked up by name the first time a
  // record of the holder is built (an enumeration once its position is
  // checked). The step of field i is steps[i] of its type.
  mutable std::atomic<const void*> resolved{nullptr};

  BuildStep() = default;
  BuildStep(const BuildStep& o)
      : kind(o.kind),
        scalarTemplate(o.scalarTemplate),
        textTemplate(o.textTemplate),
        enumIndex(o.enumIndex),
        scalar(o.scalar) {}

  /// An array's scalar template.
  zero::Value scalarElement() const {
    return textTemplate ? zero::Value(std::string_view()) : zero::Value(std::int64_t{0});
  }
  /// An array's key as the data build declares it.
  std::optional<std::string> arrayKey() const {
    if (scalar.isNil()) return std::nullopt;
    return std::string(*scalar.asText());
  }
};
// A `new` reads every step of every record it builds: they stay small.
static_assert(sizeof(BuildStep) <= 48);

/// Bounds on the tree a single constructor builds, checked when a description
/// is read (docs/schema-format.md).
inline constexpr std::uint64_t kMaxTreeSize = 1'000'000;   ///< records plus their fields
inline constexpr std::uint32_t kMaxNesting = 100;          ///< records nested in records
inline constexpr std::uint64_t kMaxTreeText = 16'000'000;  ///< bytes of text defaults and keys

/// What one record of a type builds, counted from the description; held
/// types that are not declared count as nothing.
struct TreeSize {
  std::uint64_t records = 0;  ///< the record itself, held records and array templates
  std::uint64_t fields = 0;   ///< fields of all those records
  std::uint64_t text = 0;     ///< bytes of their text defaults and array keys, each record and
                              ///< array having its own copy (a lite build copies fewer keys)
  std::uint32_t depth = 0;    ///< 1 for a record that holds no record
};

struct TypeDesc {
  // Set when the Schema loads the description; first, as what a `new` reads:
  std::unique_ptr<zero::RecordType> shape;  ///< the runtime's view of this type
  std::vector<BuildStep> steps;             ///< one per field, in order
  std::string name;
  std::optional<Tree> listed;  ///< the mark the listing gives, if any
  std::vector<FieldDesc> fields;
  int line = 0;
  TreeSize tree;  ///< set by readDescription
};

struct EnumDesc {
  std::string name;  ///< data-build name (`SomState`)
  std::string full;  ///< "quorin.SomState"
  std::vector<std::string> values;
  int line = 0;
};

/// A parsed description: types and enumerations in the description's order.
struct Description {
  std::string file;
  std::vector<std::variant<TypeDesc, EnumDesc>> entries;
};

/// Reads a schema description and checks it: no record cycle, every tree
/// within kMaxTreeSize, kMaxTreeText and kMaxNesting, every number in range. Throws
/// quorin::Error "<file>:<line>: ...".
Description readDescription(std::string_view text, std::string_view file);
/// A declared name: its entry's position in Description::entries, and
/// whether that entry is a type.
struct Declared {
  std::uint32_t entry = 0;
  bool type = false;
  int line = 0;
};
/// Every name a description declares; the keys view the entries' names.
using DeclaredNames =
    std::unordered_map<std::string_view, Declared, KeyedTextHash, std::equal_to<>>;

/// The checks readDescription makes on the description as a whole (the
/// record cycles, the bounds, the enumeration positions and the names
/// declared twice); sets each type's `tree` and returns the names declared.
/// Schema runs them again, so that a description edited after reading cannot
/// make a constructor run away.
DeclaredNames checkDescription(Description& d);

/// One entry of the constructor table.
struct MakerEntry {
  std::string name;                ///< "SCT_<type>" or "CST_<type>"
  const TypeDesc* type = nullptr;  ///< set for a constructor
  zero::Build build = zero::Build::Data;
  const zero::Enum* enumeration = nullptr;  ///< set for an enumeration
};

/// The loaded schema: descriptor pool, enumerations and constructor table.
///
/// The records it builds must not outlive it: each record points at its
/// type's shape (TypeDesc::shape), and each enumeration value at one of the
/// schema's enumerations. Texts, array keys and everything else are copies.
class Schema {
 public:
  /// Loads a description: checks it as readDescription does (throws
  /// quorin::Error the same way), makes the enumerations through the runtime
  /// and fills the constructor table. Builds no record.
  Schema(Description d, zero::Runtime runtime = {});
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

  const Module& module() const { return module_; }
  const Description& description() const { return desc_; }
  const zero::Runtime& runtime() const { return runtime_; }

  /// The constructor table, data builds of every entry first, then lite builds.
  const std::vector<MakerEntry>& maker() const { return maker_; }
  const MakerEntry* findMaker(std::string_view name) const;
  const TypeDesc* findType(std::string_view name) const;
  const EnumDesc* findEnum(std::string_view name) const;
  const zero::Enum* enumObject(std::string_view name) const;

  /// The generic constructor: builds a fresh record of a type in a build.
  /// With an observer on the runtime it builds through the runtime's calls,
  /// each one observed; without, it makes the same tree from the build steps
  /// directly.
  zero::RecordRef construct(const TypeDesc& type, zero::Build build) const;
  /// Runs the constructor named "SCT_<type>" / "CST_<type>". Throws
  /// quorin::Error for a name that is not a record constructor; for a bare
  /// type name the message names the type's two constructors.
  zero::RecordRef run(std::string_view makerName) const;

  /// Tree marks derived from what SC (data build) and CS (lite build) reach;
  /// nullopt while either root reaches an undeclared type.
  std::optional<std::unordered_map<const TypeDesc*, Tree>> treeMarks() const;
  /// Names referenced by some field but declared nowhere (or declared as
  /// the other kind: an enumeration where a type is held, or the reverse).
  std::vector<std::string> unresolvedNames() const;

 private:
  const TypeDesc& resolveType(const TypeDesc& holder, const BuildStep& s) const {
    if (auto* p = s.resolved.load(std::memory_order_acquire))
      return *static_cast<const TypeDesc*>(p);
    return lookUpType(holder, s);
  }
  std::string noConstructor(std::string_view name) const;
  const TypeDesc& lookUpType(const TypeDesc& holder, const BuildStep& s) const;
  const zero::Enum& resolveEnum(const TypeDesc& holder, const BuildStep& s) const {
    if (auto* p = s.resolved.load(std::memory_order_acquire))
      return *static_cast<const zero::Enum*>(p);
    return lookUpEnum(holder, s);
  }
  const zero::Enum& lookUpEnum(const TypeDesc& holder, const BuildStep& s) const;
  template <zero::Build B>
  zero::RecordRef constructIn(const TypeDesc& t) const;
  template <zero::Build B>
  zero::RecordRef buildIn(const TypeDesc& t) const;
  template <zero::Build B>
  zero::Value heldDefault(const TypeDesc& t, const BuildStep& s) const;

  Description desc_;
  zero::Runtime runtime_;
  DeclaredNames names_;  // a maker entry is found by its name past the prefix
  std::unordered_map<std::string_view, std::unique_ptr<zero::Enum>> enumObjects_;
  std::vector<MakerEntry> maker_;
  Module module_;
};

/// The schema behind quorin_data().
const Schema& loadedSchema();
/// The embedded description's text and file name.
std::string_view embeddedDescription();
inline constexpr std::string_view kDescriptionFile = "skin/auto/quorin_data.schema";

}  // namespace quorin::schema
