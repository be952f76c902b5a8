/*
 * Turns a parsed schema description into record trees of default values. Construction compiles the
 * fields of each record type into build steps and fills a table of named constructors; run() looks
 * a name up there and construct() picks one of two tree builders. Type and enumeration names
 * inside fields are looked up when a step needs them, and the result is stored in the step, so a
 * bad reference surfaces while a tree is being built. The last functions load one shared schema
 * from the embedded description.
 */
#include <quorin/schema/internal/schema.hpp>

#include <deque>
#include <functional>

#include <quorin/embedded.hpp>
#include <quorin/error.hpp>
#include <quorin/keyed_hash.hpp>
#include <quorin/quote_text.hpp>

namespace quorin::embedded {
std::span<const EmbeddedFile> schema_files();
}

namespace quorin::schema {

using zero::Build;
using zero::RecordRef;
using zero::Value;

// names_ is computed from desc_, since d has been moved from by then, so desc_ has to be declared
// before names_. module_ and the maker table keep pointers to this object and into desc_.entries;
// neither may move afterwards.
Schema::Schema(Description d, zero::Runtime runtime)
    : desc_(std::move(d)),
      runtime_(std::move(runtime)),
      names_(checkDescription(desc_)),
      module_{TreeExport(this, true), TreeExport(this, false), &zero::Runtime::metaType,
              zero::Runtime::TYPE} {
  for (auto& e : desc_.entries) {
    if (auto* t = std::get_if<TypeDesc>(&e)) {
      std::vector<std::string> names;
      names.reserve(t->fields.size());
      for (auto& f : t->fields) names.push_back(f.name);
      t->shape = std::make_unique<zero::RecordType>(t->name, std::move(names));
      // One step per field at the same index. lookUpType and lookUpEnum depend on this to get from
      // a step back to its field.
      t->steps.resize(t->fields.size());
      for (std::size_t i = 0; i < t->fields.size(); ++i) {
        const Default& d = t->fields[i].value;
        BuildStep& step = t->steps[i];
        step.kind = d.kind;
        step.scalarTemplate = d.scalarTemplate;
        step.textTemplate = d.textTemplate;
        step.enumIndex = d.enumIndex;
        if (d.kind == Default::Kind::Number) step.scalar = Value(d.number);
        if (d.kind == Default::Kind::Text) step.scalar = Value(d.text);
        // An array has no scalar default of its own, so the slot carries its optional key instead.
        if (d.kind == Default::Kind::Array && d.key) step.scalar = Value(*d.key);
      }
    }
  }
  // The constructor table: data builds of every entry, then lite builds.
  // Enumerations are made now, once, and serve both names.
  maker_.reserve(desc_.entries.size() * 2);
  // findMaker computes positions from this order: with 10 entries, entry 3 has its data build at
  // index 3 and its lite build at 13. Each pass must therefore push exactly one maker per entry,
  // enumerations included.
  for (Build b : {Build::Data, Build::Lite}) {
    const std::string prefix = b == Build::Data ? "SCT_" : "CST_";
    for (auto& e : desc_.entries) {
      MakerEntry m;
      m.build = b;
      if (auto* t = std::get_if<TypeDesc>(&e)) {
        m.name = prefix + t->name;
        m.type = t;
      } else {
        auto& en = std::get<EnumDesc>(e);
        m.name = prefix + en.name;
        // The second pass finds the object that the first one stored, so the CST_ maker points to
        // the same enumeration as the SCT_ maker.
        auto it = enumObjects_.find(en.name);
        if (it == enumObjects_.end())
          it = enumObjects_.emplace(en.name, runtime_.newEnum(en.full, en.values)).first;
        m.enumeration = it->second.get();
      }
      maker_.push_back(std::move(m));
    }
  }
  // findType also returns null for an enumeration, so a root declared as one is refused too.
  // TreeExport::new_ and treeMarks use both roots without a null check because of this test.
  if (!findType("SC") || !findType("CS"))
    throw Error(desc_.file + ": the description declares no root type `SC` or `CS`");
}

// Strips the four-character prefix, finds the entry by its bare name and adds the table offset of
// the build. Returns null for another prefix or an undeclared name; an enumeration does yield a
// maker, one without a type.
const MakerEntry* Schema::findMaker(std::string_view name) const {
  const bool data = name.starts_with("SCT_");
  if (!data && !name.starts_with("CST_")) return nullptr;
  auto it = names_.find(name.substr(4));
  if (it == names_.end()) return nullptr;
  return &maker_[it->second.entry + (data ? 0 : desc_.entries.size())];
}
// Types and enumerations share names_, so the type flag is tested before std::get, which would
// throw on the other alternative.
const TypeDesc* Schema::findType(std::string_view name) const {
  auto it = names_.find(name);
  return it == names_.end() || !it->second.type
             ? nullptr
             : &std::get<TypeDesc>(desc_.entries[it->second.entry]);
}
const EnumDesc* Schema::findEnum(std::string_view name) const {
  auto it = names_.find(name);
  return it == names_.end() || it->second.type
             ? nullptr
             : &std::get<EnumDesc>(desc_.entries[it->second.entry]);
}
const zero::Enum* Schema::enumObject(std::string_view name) const {
  auto it = enumObjects_.find(name);
  return it == enumObjects_.end() ? nullptr : it->second.get();
}

// Finds the field by pointer distance, so s must be an element of holder.steps itself, not a copy.
// On failure nothing is stored in the step.
const TypeDesc& Schema::lookUpType(const TypeDesc& holder, const BuildStep& s) const {
  const FieldDesc& f = holder.fields[static_cast<std::size_t>(&s - holder.steps.data())];
  const TypeDesc* t = findType(f.value.typeName);
  if (!t)
    throw Error((findEnum(f.value.typeName)
                     ? "`" + f.value.typeName + "` is an enumeration, not a record type"
                     : "undeclared type `" + f.value.typeName + "`") +
                ", referred to by field `" + f.name + "` of `" + holder.name + "` (" + desc_.file +
                ":" + std::to_string(f.line) + ")");
  // Threads that resolve the same step at once store the same pointer, so the order in which they
  // finish does not matter.
  s.resolved.store(t, std::memory_order_release);
  return *t;
}

const zero::Enum& Schema::lookUpEnum(const TypeDesc& holder, const BuildStep& s) const {
  const FieldDesc& f = holder.fields[static_cast<std::size_t>(&s - holder.steps.data())];
  const zero::Enum* e = enumObject(f.value.typeName);
  if (!e)
    throw Error((findType(f.value.typeName)
                     ? "`" + f.value.typeName + "` is a record type, not an enumeration"
                     : "undeclared enumeration `" + f.value.typeName + "`") +
                ", referred to by field `" + f.name + "` of `" + holder.name + "` (" + desc_.file +
                ":" + std::to_string(f.line) + ")");
  // Positions count from 1: with three values, 1 to 3 pass while 0 and 4 throw. Testing below 1
  // first keeps a negative index from wrapping in the cast. The check comes before the store, so a
  // resolved step has a valid position.
  if (f.value.enumIndex < 1 || static_cast<std::size_t>(f.value.enumIndex) > e->size())
    throw Error("field `" + f.name + "` of `" + holder.name + "`: enumeration `" +
                f.value.typeName + "` has no position " + std::to_string(f.value.enumIndex) + " (" +
                desc_.file + ":" + std::to_string(f.line) + ")");
  s.resolved.store(e, std::memory_order_release);
  return *e;
}

// The default of a field that holds a record, an array or an enumeration value.
template <Build B>
Value Schema::heldDefault(const TypeDesc& t, const BuildStep& s) const {
  switch (s.kind) {
    case Default::Kind::Record:
      return Value(constructIn<B>(resolveType(t, s)));
    case Default::Kind::Enum:
      return Value(resolveEnum(t, s).at(s.enumIndex));
    case Default::Kind::Array: {
      // An element template is always a data-build record, or a scalar.
      Value tmpl =
          s.scalarTemplate ? s.scalarElement() : Value(constructIn<Build::Data>(resolveType(t, s)));
      if constexpr (B == Build::Data)
        return runtime_.makeDataArray(std::move(tmpl), s.arrayKey());
      else
        return runtime_.makeLiteArray(std::move(tmpl));
    }
    default:
      return s.scalar;
  }
}

// One constructor body serves both builds; the build is a template argument.
template <Build B>
RecordRef Schema::constructIn(const TypeDesc& t) const {
  // The record is announced to the runtime before its fields are set, and each default is
  // complete, nested records included, before the initSet or initLiteSet call that places it.
  RecordRef r = zero::Record::make(*t.shape);
  if constexpr (B == Build::Data)
    runtime_.makeDataTable(*r);
  else
    runtime_.makeLiteTable(*r);
  const zero::RecordType& shape = *t.shape;
  const std::size_t n = t.steps.size();
  for (std::size_t i = 0; i < n; ++i) {
    const BuildStep& s = t.steps[i];
    const std::string_view name = shape.fieldName(i);
    // Numbers and texts are passed straight from the step; going through heldDefault would copy
    // the value, as it returns by value.
    const bool scalar = s.kind == Default::Kind::Number || s.kind == Default::Kind::Text;
    if constexpr (B == Build::Data) {
      if (scalar)
        runtime_.initSet(*r, name, s.scalar);
      else
        runtime_.initSet(*r, name, heldDefault<B>(t, s));
    } else {
      if (scalar)
        runtime_.initLiteSet(*r, name, s.scalar);
      else
        runtime_.initLiteSet(*r, name, heldDefault<B>(t, s));
    }
  }
  return r;
}

// The same tree without the runtime's calls, for a runtime that nobody
// observes: the build steps already give each field once, in declaration
// order, with a default that is not nil, so the values are appended unchecked.
// Records are made in the same order as above, so a reference to an undeclared
// type fails at the same place.
template <Build B>
RecordRef Schema::buildIn(const TypeDesc& t) const {
  // Values are appended by position, without names, so each step must append exactly one. A kind
  // that appended nothing would shift the later fields of the record.
  RecordRef r = zero::Record::makeMarked(*t.shape, B, t.steps.size());
  zero::Record& rec = *r;
  for (const BuildStep& s : t.steps) {
    switch (s.kind) {
      case Default::Kind::Number:
      case Default::Kind::Text:
        rec.appendUnchecked(s.scalar);
        break;
      case Default::Kind::Record:
        rec.emplaceUnchecked(buildIn<B>(resolveType(t, s)));
        break;
      case Default::Kind::Enum:
        // The position was checked when the enumeration was resolved.
        rec.emplaceUnchecked(zero::EnumValue{&resolveEnum(t, s), s.enumIndex});
        break;
      case Default::Kind::Array: {
        Value tmpl =
            s.scalarTemplate ? s.scalarElement() : Value(buildIn<Build::Data>(resolveType(t, s)));
        // The key goes into data builds alone, matching constructIn, where makeLiteArray takes no
        // key.
        if constexpr (B == Build::Data)
          rec.emplaceUnchecked(zero::Array::make(std::move(tmpl), s.arrayKey()));
        else
          rec.emplaceUnchecked(zero::Array::make(std::move(tmpl), std::nullopt));
        break;
      }
    }
  }
  return r;
}

// The runtime is asked once per tree. Nested records recurse within the chosen builder, so one
// tree never mixes the two paths.
RecordRef Schema::construct(const TypeDesc& t, Build b) const {
  if (runtime_.observed())
    return b == Build::Data ? constructIn<Build::Data>(t) : constructIn<Build::Lite>(t);
  return b == Build::Data ? buildIn<Build::Data>(t) : buildIn<Build::Lite>(t);
}

// Adds a hint when the caller passed a bare entry name: `SC` gets a message naming `SCT_SC` and
// `CST_SC`, while an undeclared name gets the first part alone.
std::string Schema::noConstructor(std::string_view name) const {
  const std::string n(name);
  std::string msg = "no constructor " + quoteText(n, '`');
  if (findType(name)) {
    const MakerEntry* data = findMaker("SCT_" + n);
    const MakerEntry* lite = findMaker("CST_" + n);
    if (data && lite)
      msg += ": the record type `" + n + "` is built by `" + data->name + "` (data build) or `" +
             lite->name + "` (lite build)";
  } else if (findEnum(name)) {
    msg += ": `" + n + "` is an enumeration, not a record type";
  }
  return msg;
}

RecordRef Schema::run(std::string_view makerName) const {
  const MakerEntry* m = findMaker(makerName);
  if (!m) throw Error(noConstructor(makerName));
  if (!m->type)
    throw Error("`" + std::string(makerName) + "` is an enumeration, not a record constructor");
  return construct(*m->type, m->build);
}

// Lists names in order of first mention, once each. A name declared as the wrong sort, such as an
// enumeration used as a record, counts as unresolved too.
std::vector<std::string> Schema::unresolvedNames() const {
  std::vector<std::string> out;
  std::unordered_map<std::string_view, bool, KeyedTextHash, std::equal_to<>> seen;
  for (auto& e : desc_.entries) {
    auto* t = std::get_if<TypeDesc>(&e);
    if (!t) continue;
    for (auto& f : t->fields) {
      const Default& d = f.value;
      bool missing = (d.holdsRecord() && !findType(d.typeName)) ||
                     (d.kind == Default::Kind::Enum && !findEnum(d.typeName));
      if (missing && seen.emplace(d.typeName, true).second) out.push_back(d.typeName);
    }
  }
  return out;
}

std::optional<std::unordered_map<const TypeDesc*, Tree>> Schema::treeMarks() const {
  // Walk (type, build) pairs from each root; an element template is always a
  // data build.
  struct Reach {
    // state is set by the walk from SC, whatever the build; lite and data are set by the walk from
    // CS, according to the build in which the type was reached.
    bool state = false, lite = false, data = false;
  };
  std::unordered_map<const TypeDesc*, Reach> reach;
  bool complete = true;
  auto walk = [&](const TypeDesc* root, Build rootBuild, bool fromState) {
    std::deque<std::pair<const TypeDesc*, Build>> todo{{root, rootBuild}};
    std::unordered_map<const TypeDesc*, int> visited;  // bit 1 data, bit 2 lite
    while (!todo.empty()) {
      auto [t, b] = todo.front();
      todo.pop_front();
      int bit = b == Build::Data ? 1 : 2;
      // Each type is expanded at most once per build, which ends the walk on types that refer to
      // each other in a cycle.
      if (visited[t] & bit) continue;
      visited[t] |= bit;
      Reach& r = reach[t];
      if (fromState)
        r.state = true;
      else if (b == Build::Lite)
        r.lite = true;
      else
        r.data = true;
      for (auto& f : t->fields) {
        const Default& d = f.value;
        if (d.holdsRecord()) {
          const TypeDesc* held = findType(d.typeName);
          if (!held) {
            complete = false;
            continue;
          }
          // A directly held record inherits the build, while an array element switches to data,
          // and everything below it stays data. If CS holds A directly and an array of B, A is
          // reached as lite, B and the records B holds as data.
          todo.emplace_back(held, d.kind == Default::Kind::Array ? Build::Data : b);
        }
      }
    }
  };
  walk(findType("SC"), Build::Data, true);
  walk(findType("CS"), Build::Lite, false);
  // An undeclared type hides whatever it would have led to, so partial marks could be wrong and
  // none are returned. Bad references in types that no root reaches do not count.
  if (!complete) return std::nullopt;
  std::unordered_map<const TypeDesc*, Tree> marks;
  for (auto& e : desc_.entries) {
    auto* t = std::get_if<TypeDesc>(&e);
    if (!t) continue;
    auto it = reach.find(t);
    Tree m = Tree::Never;
    if (it != reach.end()) {
      const Reach& r = it->second;
      bool request = r.lite || r.data;
      // The order of the tests decides overlaps: a type that requests reach both directly and as
      // an element becomes Request, and RequestElement is left for those reached as data alone.
      if (r.state && request)
        m = Tree::Both;
      else if (r.state)
        m = Tree::State;
      else if (r.lite)
        m = Tree::Request;
      else if (r.data)
        m = Tree::RequestElement;
    }
    marks.emplace(t, m);
  }
  return marks;
}

zero::RecordRef TreeExport::new_() const {
  const TypeDesc* root = schema_->findType(state_ ? "SC" : "CS");
  return schema_->construct(*root, state_ ? Build::Data : Build::Lite);
}

std::string_view embeddedDescription() {
  for (auto& f : embedded::schema_files())
    if (f.path == kDescriptionFile) return f.content;
  throw Error("the schema description is not embedded");
}

// Built on the first call, with concurrent callers waiting for it. If reading or construction
// throws, nothing is kept and the next call tries again.
const Schema& loadedSchema() {
  static const Schema schema(readDescription(embeddedDescription(), kDescriptionFile));
  return schema;
}

const Module& quorin_data() { return loadedSchema().module(); }

}  // namespace quorin::schema
