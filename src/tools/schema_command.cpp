// quorin schema; quorin dump.

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <quorin/schema/internal/schema.hpp>
#include <quorin/zero/json.hpp>
#include "commands.hpp"

namespace quorin::tools {

using schema::Default;

namespace {

// The "form" key tells a reader which other keys to expect: a number or text carries its default,
// a record its type name, an enum its type and index, and an array its element and key.
nlohmann::ordered_json fieldJson(const schema::FieldDesc& f) {
  nlohmann::ordered_json j;
  j["name"] = f.name;
  const Default& d = f.value;
  switch (d.kind) {
    case Default::Kind::Number:
      j["form"] = "number";
      j["default"] = d.number;
      break;
    case Default::Kind::Text:
      j["form"] = "text";
      j["default"] = d.text;
      break;
    case Default::Kind::Record:
      j["form"] = "record";
      j["type"] = d.typeName;
      break;
    case Default::Kind::Array:
      j["form"] = "array";
      // An array of scalars shows its element as a sample, "" for text or 0 for a number; an array
      // of records names the element's type instead.
      if (d.scalarTemplate) {
        if (d.textTemplate)
          j["template"] = "";
        else
          j["template"] = 0;
      } else {
        j["type"] = d.typeName;
      }
      // Written as null when the array has no key, so that each array field has this entry.
      j["key"] = d.key ? nlohmann::ordered_json(*d.key) : nlohmann::ordered_json(nullptr);
      break;
    case Default::Kind::Enum:
      j["form"] = "enum";
      j["type"] = d.typeName;
      j["index"] = d.enumIndex;
      break;
  }
  return j;
}

}  // namespace

int runSchema(Args args, std::ostream& out, std::ostream& err) {
  if (!args.empty())
    return usageMistake(err, "schema", strayArgument(args[0]), "usage: quorin schema\n");
  const schema::Schema& s = schema::loadedSchema();
  // The marks may be absent; each type then gets a null "tree" rather than losing the entry.
  auto marks = s.treeMarks();
  nlohmann::ordered_json types = nlohmann::ordered_json::array();
  nlohmann::ordered_json enums = nlohmann::ordered_json::array();
  // Taken by reference because the marks are looked up by the address of the type's own
  // description; the address of a copy would not match.
  for (auto& e : s.description().entries) {
    if (auto* t = std::get_if<schema::TypeDesc>(&e)) {
      nlohmann::ordered_json j;
      j["name"] = t->name;
      if (marks)
        j["tree"] = schema::treeName(marks->at(t));
      else
        j["tree"] = nullptr;
      j["fields"] = nlohmann::ordered_json::array();
      for (auto& f : t->fields) j["fields"].push_back(fieldJson(f));
      types.push_back(std::move(j));
    } else {
      // An entry that is not a type must be an enum: std::get throws on anything else, so a third
      // sort of entry needs its own branch here.
      auto& en = std::get<schema::EnumDesc>(e);
      enums.push_back({{"name", en.name}, {"full", en.full}, {"values", en.values}});
    }
  }
  nlohmann::ordered_json doc;
  doc["types"] = std::move(types);
  doc["enums"] = std::move(enums);
  out << doc.dump(2) << "\n";
  return 0;
}

int runDump(Args args, std::ostream& out, std::ostream& err) {
  constexpr const char* kUsage =
      "usage: quorin dump sc | cs | SCT_<Type> | CST_<Type> [--show-secrets]\n";
  bool showSecrets = false;
  // Names are gathered first and judged after the loop, so an unknown option wins over a surplus
  // name: "dump sc cs --x" complains about --x, not about cs.
  std::vector<std::string> names;
  for (auto& a : args) {
    if (a == "--show-secrets") {
      showSecrets = true;
    } else if (a.starts_with("-")) {
      return usageMistake(err, "dump", strayArgument(a), kUsage);
    } else {
      names.push_back(a);
    }
  }
  if (names.empty()) return usageMistake(err, "dump", "no tree or record is named", kUsage);
  if (names.front().empty()) return usageMistake(err, "dump", "the name is empty", kUsage);
  if (names.size() > 1) return usageMistake(err, "dump", strayArgument(names[1]), kUsage);
  const std::string& what = names.front();
  const schema::Schema& s = schema::loadedSchema();
  zero::RecordRef r;
  // The two trees are built by the module; any other name goes to run() as it was typed.
  if (what == "sc")
    r = s.module().sc.new_();
  else if (what == "cs")
    r = s.module().cs.new_();
  else
    r = s.run(what);
  zero::JsonOptions o;
  o.showSecrets = showSecrets;
  // Asked by type and field name. The position found in the type's shape is used as an index into
  // its fields, so the two must keep the same order.
  o.isSecret = [&s](std::string_view type, std::string_view field) {
    const schema::TypeDesc* t = s.findType(type);
    if (!t) return false;
    auto i = t->shape->indexOf(field);
    return i && t->fields[*i].secret;
  };
  // Into memory first (a tree of sc is about 1 MB), then to the stream in
  // one write.
  std::string room;
  // 2 MiB, about twice the size of a tree of sc. The string is moved into the stream so that its
  // capacity is reused and the buffer need not grow step by step.
  room.reserve(std::size_t{1} << 21);
  std::ostringstream buffer(std::move(room));
  zero::writeJson(buffer, zero::Value(r), o);
  buffer.put('\n');
  // Moving the stream out hands over its text without a second copy of it.
  const std::string text = std::move(buffer).str();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return 0;
}

}  // namespace quorin::tools
