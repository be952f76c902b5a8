#pragma once
// The schema module quorin_data: every record that the client receives from
// the game server (the state tree under SC) or sends to it (the request tree
// under CS).
//
//   const auto& data = quorin::schema::quorin_data();
//   quorin::zero::RecordRef state = data.sc.new_();    // fresh data-build SC
//   quorin::zero::RecordRef request = data.cs.new_();  // fresh lite-build CS
//
// Each call builds its whole tree anew; the caller owns it. Two trees share
// no record and no array, only enumeration values. Loading builds no record.

#include <quorin/zero/runtime.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::schema {

class Schema;

/// A tree export: `new` builds a fresh, complete root record.
class TreeExport {
 public:
  /// The protocol's `new`. Throws quorin::Error naming the missing type and
  /// the referring type and field if the tree reaches an undeclared type.
  zero::RecordRef new_() const;

 private:
  friend class Schema;
  TreeExport(const Schema* s, bool state) : schema_(s), state_(state) {}
  const Schema* schema_;
  bool state_;
};

/// The module table: four entries and nothing else.
struct Module {
  TreeExport sc;
  TreeExport cs;
  zero::Form (*metaType)(const zero::Value&);
  const zero::TypeTable& TYPE;
};

/// The module, loaded once from the embedded schema description on first use.
const Module& quorin_data();

}  // namespace quorin::schema
