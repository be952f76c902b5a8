/*
 * Turns the JSON text of a layout into a LayoutDesc with a build plan, and checks descriptions
 * made in other ways against the same rules. Text goes through parseJson, which marks repeated
 * keys and tracks the place being read, then through Reader, which tests the form of the values
 * and copies them out, and last through planChecked. The rules on bounds and kinds sit in free
 * ...Fault functions that return a message or "", so that Reader and the pair checkNodes and
 * checkTopLevel word a fault alike and differ in the prefix. The top-level node must be read
 * before the timelines, because their targets are looked up among the labels it collects. The
 * first fault found ends the work with a quorin::Error.
 */
#include <quorin/stu/description.hpp>

#include <cmath>
#include <initializer_list>
#include <set>

#include <nlohmann/json.hpp>

#include <quorin/engine/blend_func.hpp>
#include <quorin/error.hpp>

#include "properties.hpp"

namespace quorin::stu {

using json = nlohmann::json;
using engine::NodeKind;

// Scans the properties in order and skips entries without a definition. The pointer returned
// points into `props`, so it is good until that list is changed or moved; null means the node does
// not set the key.
const PropValue* NodeDesc::find(std::string_view key) const {
  for (const auto& [def, value] : props)
    if (def && def->key == key) return &value;
  return nullptr;
}

namespace {

// Deepest nesting of nodes below the top node, and of JSON values in a file.
constexpr int kMaxNodeDepth = 128;
// Far above what the node limit needs: each level of nodes adds two JSON levels, its "children"
// array and its own object, so 128 levels take a few hundred. A layout whose nodes nest too deep
// therefore gets the message about nodes, not this one.
constexpr int kMaxJsonDepth = 4096;
constexpr double kMaxSpeed = 1e6;
constexpr double kCoord = 1e6;  // frame values, design sizes
// The sides of margins, as parts of a message ("margins.left"); a key without its dot.
constexpr const char* kSides[] = {".left", ".right", ".top", ".bottom"};

// The key the parser adds to an object in which a key repeats; its value is
// the first repeated key. No layout reads a key of this form.
const std::string kRepeatedKey = std::string(1, '\0') + "repeated";

// An open JSON container while parsing: the keys seen so far (objects) or the
// number of elements begun (arrays).
struct OpenValue {
  bool array = false;
  std::size_t count = 0;
  std::string key;
  std::set<std::string> keys;
  std::string repeated;  // the first key given twice
};

// The JSON pointer of the value being read ("/root/children/0/props").
std::string pointerOf(const std::vector<OpenValue>& open) {
  // Very deep pointers keep their first and last levels.
  constexpr std::size_t kHead = 12, kTail = 6;
  std::string out;
  for (std::size_t i = 0; i < open.size(); ++i) {
    // With 20 open containers, levels 0 to 11 are written, then "/...", then the index jumps to 14
    // and levels 14 to 19 follow. Up to 18 levels are written in full.
    if (open.size() > kHead + kTail && i == kHead) {
      out += "/...";
      i = open.size() - kTail;
    }
    out += '/';
    if (open[i].array) {
      // Inner containers were counted when they began; the value being read was not.
      const std::size_t n = open[i].count;
      // In `[1, [2, x` the fault is at x: the outer array has begun 2 elements, so the open one is
      // index 1, and the inner has begun 1, so the next one is index 1, giving "/1/1". The test
      // for 0 keeps the unsigned subtraction from wrapping.
      out += std::to_string(i + 1 == open.size() || n == 0 ? n : n - 1);
    } else {
      // JSON Pointer escapes, made character by character so that a "~" produced by one
      // replacement is not escaped again: the key "a/b" is written "a~1b".
      for (char c : open[i].key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    }
  }
  return out.empty() ? "/" : out;
}

// Builds the JSON value of a text in one pass, marking objects with repeated
// keys and refusing deep nesting; `open` mirrors the containers being read.
class JsonReader {
 public:
  // `open` belongs to the caller because it must outlive a throw from here: parseJson reads it in
  // its handler to say where the fault lies.
  JsonReader(json& root, std::vector<OpenValue>& open, std::string_view source)
      : root_(root), open_(open), source_(source) {}

  bool null() { return scalar(nullptr); }
  bool boolean(bool b) { return scalar(b); }
  bool number_integer(json::number_integer_t n) { return scalar(n); }
  bool number_unsigned(json::number_unsigned_t n) { return scalar(n); }
  bool number_float(json::number_float_t n, const json::string_t&) { return scalar(n); }
  bool string(json::string_t& s) { return scalar(std::move(s)); }
  bool binary(json::binary_t& b) { return scalar(std::move(b)); }

  bool start_object(std::size_t) { return start(json::value_t::object); }
  bool start_array(std::size_t) { return start(json::value_t::array); }

  bool key(json::string_t& key) {
    // The depth counted is the number of containers already open around the key.
    checkDepth(open_.size());
    OpenValue& o = open_.back();
    o.key = key;
    if (!o.keys.insert(o.key).second && o.repeated.empty()) o.repeated = o.key;
    // Indexing creates the member as null, and the next value overwrites it. A nested object moves
    // `element_` to its own members, which does no harm, since the outer object gets another key
    // before its next value.
    element_ = &(*refs_.back())[key];  // a repeated key's later value replaces the first
    return true;
  }

  bool end_object() {
    // A closing container is measured by the depth it lies at, not by its content. An empty one
    // directly inside 4096 others passes, while a key or value within it would be refused.
    checkDepth(open_.size() - 1);
    // Written at the end of the object, when its own keys are complete, so that Reader::keys()
    // finds the marker with a plain lookup.
    if (!open_.back().repeated.empty()) (*refs_.back())[kRepeatedKey] = open_.back().repeated;
    return end();
  }
  bool end_array() {
    checkDepth(open_.size() - 1);
    return end();
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    // Throwing, where returning false would just stop the parse, carries the parser's message to
    // parseJson. The template keeps the exception's own type, so nothing is sliced off.
    throw e;
  }

 private:
  void checkDepth(std::size_t depth) const {
    if (depth > static_cast<std::size_t>(kMaxJsonDepth))
      throw Error(std::string(source_) + ": " + pointerOf(open_) + ": JSON nested deeper than " +
                  std::to_string(kMaxJsonDepth) + " levels");
  }

  // A value begins: counted in its array, and placed in the value being read.
  template <class V>
  json* begin(V&& v) {
    // Runs before the value is stored or counted, so the path in a depth message names the value
    // that went too deep.
    checkDepth(open_.size());
    if (refs_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    json& in = *refs_.back();
    if (!in.is_array()) {
      *element_ = json(std::forward<V>(v));
      return element_;
    }
    ++open_.back().count;
    auto& list = *in.get_ptr<json::array_t*>();
    // Growing the array may move its elements, yet the pointers in `refs_` hold: they point to the
    // last element of an array at most, and that element is closed and popped before a sibling is
    // appended.
    list.emplace_back(std::forward<V>(v));
    return &list.back();
  }

  template <class V>
  bool scalar(V&& v) {
    begin(std::forward<V>(v));
    return true;
  }

  bool start(json::value_t type) {
    // The value type alone makes an empty object or array in place. `open_` and `refs_` then grow
    // together, as end() shrinks them together; key(), end_object() and begin() rely on their last
    // entries being the same container.
    json* at = begin(type);
    open_.emplace_back().array = type == json::value_t::array;
    refs_.push_back(at);
    return true;
  }

  bool end() {
    open_.pop_back();
    refs_.pop_back();
    return true;
  }

  json& root_;
  std::vector<OpenValue>& open_;
  std::string_view source_;
  std::vector<json*> refs_;  // the containers being read, outermost first
  json* element_ = nullptr;  // the member of the object being read
};

json parseJson(std::string_view text, std::string_view source) {
  std::vector<OpenValue> open;
  json root;
  JsonReader reader(root, open, source);
  try {
    // The result needs no test: the handlers return true, and a syntax error leaves by exception.
    // Text left over after the first value is a syntax error as well.
    json::sax_parse(text, &reader);
    return root;
  } catch (const json::exception& e) {
    std::string what = e.what();
    // Cuts the library's tag from the message, so "[json.exception.parse_error.101] parse error
    // ..." starts at "parse error".
    if (what.starts_with("[json.exception.")) what.erase(0, what.find("] ") + 2);
    throw Error(std::string(source) + ": invalid JSON at " + pointerOf(open) + ": " + what);
  }
}

// Where a node lies: its parent's place, its index there and, once read, its
// name. Paths ("Node/UI[2]/top[0]") are built only for messages.
struct Place {
  // The parent is a Place in a caller's stack frame, so a chain may be used only while the walk
  // that made it is still inside those nodes.
  const Place* parent = nullptr;
  std::size_t index = 0;
  const std::string* name = nullptr;
};

// Under a top node "Node", child 2 is "Node[2]" until its name is read and "Node/UI[2]" once that
// is "UI". A top node without a name yet is "root". The recursion is as deep as the node, which
// depthFault() bounds in both walks.
std::string pathOf(const Place& place) {
  std::string part;
  if (place.name) part = *place.name;
  if (!place.parent) return place.name ? part : "root";
  part += "[" + std::to_string(place.index) + "]";
  const std::string up = pathOf(*place.parent);
  return place.name ? up + "/" + part : up + part;
}

// The place named in a message: a node, or a fixed place ("animation").
struct Where {
  // Borrowed, and turned into a path only in str(), so the place and the names it points to must
  // still be there when a message is made.
  const Place* node = nullptr;
  std::string text;
  std::string str() const { return node ? pathOf(*node) : text; }
};

Where at(std::string text) { return Where{nullptr, std::move(text)}; }
Where at(const Place& node) { return Where{&node, {}}; }

std::string fmt(double d) {
  std::string s = std::to_string(d);
  // std::to_string writes six decimals, and the dot stops the search for zeros: "1000000.000000"
  // becomes "1000000." and then "1000000", with its own zeros kept, while "0.500000" becomes
  // "0.5".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.ends_with('.')) s.pop_back();
  return s;
}

// The reader's rules on nodes, which checkNodes() checks again on a
// description however it was made. A ...Fault gives the message, or ""
// where the rule holds.

std::string depthFault(int depth) {
  // The top node has depth 0, so a chain of 129 nodes with the top one counted is the longest that
  // passes.
  if (depth <= kMaxNodeDepth) return {};
  return "nodes nested deeper than " + std::to_string(kMaxNodeDepth) + " levels below the top";
}

std::string unknownKind(std::string_view name) {
  return "unknown kind '" + std::string(name) + "'";
}

std::string topNodeFault(NodeKind kind, bool props, bool tag) {
  if (kind != NodeKind::Node) return "the top node must be of kind 'node'";
  if (props) return "the top node carries no properties";
  if (tag) return "the top node carries no tag";
  return {};
}

// Whether a property, set or not, breaks the rules on a node of the kind;
// and the message when it does.
bool propertyBreaks(const PropertyDef& def, NodeKind kind, bool set) {
  // A property that is set must apply to the kind; one that is not set must not be required by it.
  return set ? !(def.kinds & kindBit(kind)) : (def.required & kindBit(kind)) != 0;
}
std::string propertyFault(const PropertyDef& def, NodeKind kind, bool set) {
  if (!set) return "missing required property '" + std::string(def.key) + "'";
  return "property '" + std::string(def.key) + "' does not apply to kind '" +
         std::string(engine::kindName(kind)) + "'";
}

std::string givenTwice(std::string_view key, std::string_view inside) {
  return "key '" + std::string(key) + "' given twice" +
         (inside.empty() ? "" : " in '" + std::string(inside) + "'");
}

std::string duplicateLabel(const std::string& label) { return "duplicate label '" + label + "'"; }

// The reader's rules on values, which checkNodes() and checkTopLevel() check
// again. `key` and `part` ("outline", ".width") name the value.

std::string numberFault(double d, std::string_view key, std::string_view part, double lo,
                        double hi) {
  // Put as the test for a good value, because comparisons with NaN are false: a NaN in a
  // description made in code ends in the message instead of slipping through.
  if (d >= lo && d <= hi) return {};
  return "'" + std::string(key) + std::string(part) + "' must be from " + fmt(lo) + " to " +
         fmt(hi);
}

std::string wholeFault(double d, std::string_view key, std::string_view part, double lo,
                       double hi) {
  // Callers cast numbers that passed here to int, so the whole-number test and the bounds together
  // make those casts exact. 2.5 fails the first test; an infinity equals its floor but fails the
  // bounds.
  if (d == std::floor(d) && d >= lo && d <= hi) return {};
  return "'" + std::string(key) + std::string(part) + "' must be a whole number from " + fmt(lo) +
         " to " + fmt(hi);
}

// The lowest tag accepted is -2147483647; INT32_MIN itself is refused.
std::string tagFault(double tag) { return wholeFault(tag, "tag", {}, INT32_MIN + 1, INT32_MAX); }

std::string designSizeFault(double w, double h) {
  for (const double d : {w, h})
    if (std::string f = numberFault(d, "designSize", {}, 0, kCoord); !f.empty()) return f;
  // The range test above lets 0 through, as its bounds are inclusive. A side of 0 is caught here,
  // while -1 has already got the message with the range.
  if (w <= 0 || h <= 0) return "'designSize' must be two positive numbers";
  return {};
}

std::string durationFault(double d) { return wholeFault(d, "duration", {}, 0, INT32_MAX); }

std::string speedFault(double s) {
  if (std::string f = numberFault(s, "speed", {}, 0, kMaxSpeed); !f.empty()) return f;
  if (s <= 0) return "'speed' must be above 0";
  return {};
}

std::string frameIndexFault(double index, const engine::Frame* before) {
  if (std::string f = wholeFault(index, "index", {}, 0, INT32_MAX); !f.empty()) return f;
  // `before` is null for a timeline's first frame, which may have any index from 0. After a frame
  // at 10, another 10 or a 9 is refused and 11 passes.
  if (before && index <= before->index)
    return "frame index " + fmt(index) + " does not follow " + std::to_string(before->index) +
           " (frames go by rising index, one per index)";
  return {};
}

std::string tweenTypeFault(double t) { return wholeFault(t, "tweenType", {}, 0, 255); }

std::string frameValueFault(double v, std::string_view key) {
  return numberFault(v, key, {}, -kCoord, kCoord);
}

// The bounds of a property value, checked once its form is read.
std::string valueFault(const PropertyDef& def, const PropValue& v) {
  // Tests the first `n` numbers of the value against one pair of bounds and returns the first
  // fault, so a message names the property but not which element was wrong.
  const auto each = [&](std::size_t n, std::string_view part, double lo, double hi,
                        bool whole) -> std::string {
    for (std::size_t i = 0; i < n; ++i)
      if (std::string f = whole ? wholeFault(v.v[i], def.key, part, lo, hi)
                                : numberFault(v.v[i], def.key, part, lo, hi);
          !f.empty())
        return f;
    return {};
  };
  switch (def.type) {
    case ValueType::Bool:
      return {};
    case ValueType::Int:
      return wholeFault(v.number, def.key, {}, def.lo, def.hi);
    case ValueType::Number:
      return numberFault(v.number, def.key, {}, def.lo, def.hi);
    case ValueType::String:
      // For text, `lo` is a least length in bytes: with 0 an empty string passes, with 1 it does
      // not.
      if (static_cast<double>(v.text.size()) < def.lo)
        return "'" + std::string(def.key) + "' must not be empty";
      return {};
    case ValueType::Pair:
      return each(2, {}, def.lo, def.hi, false);
    case ValueType::Color3:
      return each(3, {}, 0, 255, true);
    case ValueType::Color4:
      return each(4, {}, 0, 255, true);
    case ValueType::Rect:
      return each(4, {}, def.lo, def.hi, false);
    case ValueType::Blend:
      // The whole-number test must come before the cast below, which would cut 1.5 to 1 and then
      // look up a factor that nobody wrote.
      if (std::string f = each(2, {}, def.lo, def.hi, true); !f.empty()) return f;
      for (int i = 0; i < 2; ++i)
        if (!engine::BlendFunc::isFactor(static_cast<std::uint32_t>(v.v[i])))
          return "'" + std::string(def.key) + "': " + fmt(v.v[i]) + " is no OpenGL blend factor";
      return {};
    case ValueType::BoolPair:
      // Reader stores JSON booleans as 0 and 1, so this matters for descriptions filled in by
      // code, where the same slots can hold any number.
      for (int i = 0; i < 2; ++i)
        if (v.v[i] != 0 && v.v[i] != 1)
          return "'" + std::string(def.key) + "' must be an array of two booleans";
      return {};
    case ValueType::Outline:
      // An outline uses both parts of the value: the colour lies in v[0] to v[3] and the width in
      // `number`.
      if (std::string f = each(4, ".color", 0, 255, true); !f.empty()) return f;
      return numberFault(v.number, def.key, ".width", def.lo, def.hi);
    case ValueType::Margins:
      // Slots 0 to 3 are left, right, top and bottom, the order of kSides. Reader::value() fills
      // them and the builder reads them in that order, so the three must change together.
      for (int i = 0; i < 4; ++i)
        if (std::string f = numberFault(v.v[i], def.key, kSides[i], def.lo, def.hi); !f.empty())
          return f;
      return {};
  }
  return {};
}

struct Reader {
  std::string_view source;

  [[noreturn]] void fail(const Where& where, const std::string& what) const {
    throw Error(std::string(source) + ": " + where.str() + ": " + what);
  }

  // Rejects a repeated key and every key not in `allowed`.
  void keys(const json& obj, const Where& where, std::initializer_list<std::string_view> allowed,
            const std::string& inside = {}) const {
    // Comes before the search for unknown keys, which would otherwise report the marker itself as
    // an unknown key.
    if (const auto it = obj.find(kRepeatedKey); it != obj.end() && it->is_string())
      fail(where, givenTwice(it->get<std::string>(), inside));
    // An empty list means that just repetition is checked here. props() calls it so, because its
    // names are compared with the property table instead.
    if (allowed.size() == 0) return;
    const std::string in = inside.empty() ? "" : " in '" + inside + "'";
    for (const auto& [key, _] : obj.items()) {
      bool known = false;
      for (std::string_view a : allowed) known = known || key == a;
      if (!known) fail(where, "unknown key '" + key + "'" + in);
    }
  }

  const json& need(const json& obj, const char* key, const Where& where) const {
    const auto it = obj.find(key);
    if (it == obj.end()) fail(where, std::string("missing '") + key + "'");
    return *it;
  }

  void check(const Where& where, const std::string& fault) const {
    if (!fault.empty()) fail(where, fault);
  }

  double number(const json& j, const Where& where, const std::string& key) const {
    if (!j.is_number()) fail(where, "'" + key + "' must be a number");
    return j.get<double>();
  }

  void numbers(const json& j, std::size_t n, PropValue& out, const Where& where,
               const std::string& key) const {
    // The exact length is required, so `out` gets precisely slots 0 to n - 1 and no file can write
    // past them.
    if (!j.is_array() || j.size() != n)
      fail(where, "'" + key + "' must be an array of " + std::to_string(n) + " numbers");
    for (std::size_t i = 0; i < n; ++i) out.v[i] = number(j[i], where, key);
  }

  // Reads the value's form; valueFault() checks its bounds.
  PropValue value(const PropertyDef& def, const json& j, const Where& where) const {
    const std::string key(def.key);
    PropValue v;
    switch (def.type) {
      case ValueType::Bool:
        if (!j.is_boolean()) fail(where, "'" + key + "' must be true or false");
        v.flag = j.get<bool>();
        break;
      case ValueType::Int:
      case ValueType::Number:
        v.number = number(j, where, key);
        break;
      case ValueType::String:
        if (!j.is_string()) fail(where, "'" + key + "' must be a string");
        v.text = j.get<std::string>();
        break;
      case ValueType::Pair:
      case ValueType::Blend:
        numbers(j, 2, v, where, key);
        break;
      case ValueType::Color3:
        numbers(j, 3, v, where, key);
        break;
      case ValueType::Color4:
      case ValueType::Rect:
        numbers(j, 4, v, where, key);
        break;
      case ValueType::BoolPair:
        if (!j.is_array() || j.size() != 2 || !j[0].is_boolean() || !j[1].is_boolean())
          fail(where, "'" + key + "' must be an array of two booleans");
        v.v[0] = j[0].get<bool>();
        v.v[1] = j[1].get<bool>();
        break;
      case ValueType::Outline: {
        if (!j.is_object()) fail(where, "'" + key + "' must be an object");
        keys(j, where, {"color", "width"}, key);
        numbers(need(j, "color", where), 4, v, where, key + ".color");
        v.number = number(need(j, "width", where), where, key + ".width");
        break;
      }
      case ValueType::Margins: {
        if (!j.is_object()) fail(where, "'" + key + "' must be an object");
        keys(j, where, {"left", "right", "top", "bottom"}, key);
        // Each side serves twice: whole as a part of the message ("margins.left"), and from its
        // second character as the JSON key ("left").
        for (int i = 0; i < 4; ++i)
          v.v[i] = number(need(j, kSides[i] + 1, where), where, key + kSides[i]);
        break;
      }
    }
    // The form was settled above, so valueFault() reads slots that have been filled; checkNodes()
    // applies the same bounds to values that did not come from JSON.
    check(where, valueFault(def, v));
    return v;
  }

  void props(const json& props, NodeDesc& d, const Where& where) const {
    if (!props.is_object()) fail(where, "'props' must be an object");
    keys(props, where, {}, "props");
    // The walk over the table below looks up names it knows and would pass over a misspelt one in
    // silence, so unknown names are refused first.
    for (const auto& [key, _] : props.items())
      if (!findProperty(key)) fail(where, "unknown property '" + key + "'");
    // Going by the table and not by the file puts `d.props` in table order however the keys are
    // written. makePlan() keeps that order within each group of set-up steps. Required properties
    // that are absent also come to light here.
    for (const PropertyDef& def : propertyTable()) {
      const auto it = props.find(def.key);
      if (propertyBreaks(def, d.kind, it != props.end()))
        fail(where, propertyFault(def, d.kind, it != props.end()));
      if (it != props.end()) d.props.emplace_back(&def, value(def, *it, where));
    }
  }

  NodeDesc node(const json& j, Place& place, int depth, std::set<std::string>& labels) const {
    // Tested on entry, before any child is read, so it bounds the recursion too.
    if (const std::string f = depthFault(depth); !f.empty()) fail(at(place), f);
    if (!j.is_object()) fail(at(place), "a node must be an object");
    const bool isRoot = !place.parent;
    NodeDesc d;
    // The name is read ahead of the check for unknown keys, so that later messages can show it;
    // until then the path ends in the bare index.
    const auto name = j.find("name");
    if (name == j.end() || !name->is_string()) fail(at(place), "missing string 'name'");
    d.name = name->get<std::string>();
    // The children's paths reach this name through their parent place, so `d` must stay where it
    // is until the last child has been read.
    place.name = &d.name;
    const Where where = at(place);
    keys(j, where, {"kind", "name", "tag", "label", "props", "children"});
    const auto kindKey = j.find("kind");
    if (kindKey == j.end() || !kindKey->is_string()) fail(where, "missing string 'kind'");
    const auto kind = kindFromName(kindKey->get<std::string>());
    if (!kind) fail(where, unknownKind(kindKey->get<std::string>()));
    d.kind = *kind;
    if (const auto tag = j.find("tag"); tag != j.end()) {
      const double t = number(*tag, where, "tag");
      check(where, tagFault(t));
      d.tag = static_cast<int>(t);
    }
    if (const auto label = j.find("label"); label != j.end()) {
      if (!label->is_string() || label->get<std::string>().empty())
        fail(where, "'label' must be a non-empty string");
      d.label = label->get<std::string>();
      // One set serves the whole tree, so two nodes in different branches cannot share a label
      // either.
      if (!labels.insert(d.label).second) fail(where, duplicateLabel(d.label));
    }
    const auto props = j.find("props");
    if (isRoot) {
      // An empty "props" object on the top node is let through; anything else under that key, even
      // a value that is no object, counts as properties.
      const bool some = props != j.end() && !(props->is_object() && props->empty());
      if (const std::string f = topNodeFault(d.kind, some, d.tag.has_value()); !f.empty())
        fail(where, f);
    } else {
      // A node without "props" is read as one with an empty object, so a kind's required
      // properties are still asked for.
      this->props(props != j.end() ? *props : json::object(), d, where);
    }
    if (const auto kids = j.find("children"); kids != j.end()) {
      if (!kids->is_array()) fail(where, "'children' must be an array");
      d.children.reserve(kids->size());
      for (std::size_t i = 0; i < kids->size(); ++i) {
        Place child{&place, i, nullptr};
        d.children.push_back(node((*kids)[i], child, depth + 1, labels));
      }
    }
    place.name = nullptr;  // `d` moves on return
    return d;
  }

  TimelineDesc timeline(const json& t, const std::string& where,
                        const std::set<std::string>& labels) const {
    const Where w = at(where);
    if (!t.is_object()) fail(w, "must be an object");
    keys(t, w, {"kind", "target", "frames"});
    TimelineDesc td;
    const json& kind = need(t, "kind", w);
    if (!kind.is_string()) fail(w, "'kind' must be a string");
    if (kind == "PositionTimeline")
      td.kind = engine::TimelineKind::Position;
    else if (kind == "ScaleTimeline")
      td.kind = engine::TimelineKind::Scale;
    else if (kind == "RotationSkewTimeline")
      td.kind = engine::TimelineKind::RotationSkew;
    else
      fail(w, "unknown timeline kind " + kind.dump());
    const json& target = need(t, "target", w);
    if (!target.is_string()) fail(w, "'target' must be a string");
    if (!labels.count(target.get<std::string>()))
      fail(w, "target " + target.dump() + " is the label of no node");
    td.target = target.get<std::string>();
    const json& frames = need(t, "frames", w);
    if (!frames.is_array()) fail(w, "'frames' must be an array");
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const Where fw = at(where + ".frames[" + std::to_string(k) + "]");
      const json& f = frames[k];
      if (!f.is_object()) fail(fw, "must be an object");
      keys(f, fw, {"index", "tween", "tweenType", "x", "y"});
      engine::Frame fr;
      const double index = number(need(f, "index", fw), fw, "index");
      // The frame before is the last one kept, so each must be appended before the next is
      // checked. An empty list of frames is accepted.
      check(fw, frameIndexFault(index, td.frames.empty() ? nullptr : &td.frames.back()));
      fr.index = static_cast<int>(index);
      const json& tween = need(f, "tween", fw);
      if (!tween.is_boolean()) fail(fw, "'tween' must be true or false");
      fr.tween = tween.get<bool>();
      const double tweenType = number(need(f, "tweenType", fw), fw, "tweenType");
      check(fw, tweenTypeFault(tweenType));
      fr.tweenType = static_cast<int>(tweenType);
      fr.x = number(need(f, "x", fw), fw, "x");
      check(fw, frameValueFault(fr.x, "x"));
      fr.y = number(need(f, "y", fw), fw, "y");
      check(fw, frameValueFault(fr.y, "y"));
      td.frames.push_back(fr);
    }
    return td;
  }

  LayoutDesc layout(const json& top) const {
    const Where w = at("top level");
    if (!top.is_object()) fail(w, "must be an object");
    keys(top, w, {"module", "style", "file", "designSize", "root", "animation", "timelines"});

    LayoutDesc d;
    const json& module = need(top, "module", w);
    if (!module.is_string() || module.get<std::string>().empty())
      fail(w, "'module' must be a non-empty string");
    d.module = module.get<std::string>();
    const json& style = need(top, "style", w);
    // Comparing JSON with text is false for other types, so a style of 1 or null ends in the same
    // message as an unknown word.
    if (style == "plain")
      d.style = LayoutStyle::Plain;
    else if (style == "keyed")
      d.style = LayoutStyle::Keyed;
    else
      fail(w, "'style' must be \"plain\" or \"keyed\"");
    const json& file = need(top, "file", w);
    if (!file.is_string() || file.get<std::string>().empty())
      fail(w, "'file' must be a non-empty string");
    d.file = file.get<std::string>();
    if (const auto ds = top.find("designSize"); ds != top.end()) {
      PropValue v;
      numbers(*ds, 2, v, w, "designSize");
      check(w, designSizeFault(v.v[0], v.v[1]));
      d.designSize = engine::Size{v.v[0], v.v[1]};
    }

    const Where aw = at("animation");
    const json& anim = need(top, "animation", w);
    if (!anim.is_object()) fail(aw, "must be an object");
    keys(anim, aw, {"duration", "speed"});
    const double duration = number(need(anim, "duration", aw), aw, "duration");
    check(aw, durationFault(duration));
    d.duration = static_cast<int>(duration);
    d.speed = number(need(anim, "speed", aw), aw, "speed");
    check(aw, speedFault(d.speed));

    // Filled by node() and read by timeline(), hence the order of the two steps below.
    std::set<std::string> labels;
    Place root;
    d.root = node(need(top, "root", w), root, 0, labels);

    if (const auto list = top.find("timelines"); list != top.end()) {
      if (!list->is_array()) fail(at("timelines"), "must be an array");
      for (std::size_t i = 0; i < list->size(); ++i)
        d.timelines.push_back(timeline((*list)[i], "timelines[" + std::to_string(i) + "]", labels));
    }
    return d;
  }
};

// The reader's rules on nodes, over a description's tree.
struct NodeChecker {
  const LayoutDesc& desc;
  // Views into the description's own strings, so the description must not change during the check.
  std::set<std::string_view> labels;

  [[noreturn]] void fail(const Place& place, const std::string& what) const {
    throw Error(desc.module + ": " + pathOf(place) + ": " + what);
  }

  // The properties each kind has and needs, as masks of the table.
  struct KindRules {
    // Bit i stands for row i of the property table, so the table may have no more rows than the
    // mask has bits.
    PropertyMask has[engine::kNodeKindCount] = {}, needs[engine::kNodeKindCount] = {};
  };
  // Worked out on the first call and then shared, which leaves a few mask operations per node in
  // place of a walk over the table.
  static const KindRules& kindRules() {
    static const KindRules rules = [] {
      KindRules r;
      const auto table = propertyTable();
      for (std::size_t i = 0; i < table.size(); ++i)
        for (int k = 0; k < engine::kNodeKindCount; ++k) {
          const KindMask kind = kindBit(static_cast<NodeKind>(k));
          if (table[i].kinds & kind) r.has[k] |= PropertyMask{1} << i;
          if (table[i].required & kind) r.needs[k] |= PropertyMask{1} << i;
        }
      return r;
    }();
    return rules;
  }

  void node(const NodeDesc& d, Place& place, int depth) {
    if (const std::string f = depthFault(depth); !f.empty()) fail(place, f);
    place.name = &d.name;
    const int kind = static_cast<int>(d.kind);
    // Must precede the steps that use the kind as an index into the rules or ask for its name: a
    // description made in code can hold a number outside the enum.
    if (kind >= engine::kNodeKindCount) fail(place, unknownKind("#" + std::to_string(kind)));
    if (!isLayoutKind(d.kind)) fail(place, unknownKind(engine::kindName(d.kind)));
    if (d.tag)
      if (const std::string f = tagFault(*d.tag); !f.empty()) fail(place, f);
    if (!d.label.empty() && !labels.insert(d.label).second) fail(place, duplicateLabel(d.label));
    if (!place.parent) {
      if (const std::string f = topNodeFault(d.kind, !d.props.empty(), d.tag.has_value());
          !f.empty())
        fail(place, f);
    } else {
      // Collects the properties set, one bit per table row. A bit met twice is a repeated
      // property, which JSON objects cannot bring here but a list filled in by code can.
      PropertyMask set = 0;
      for (std::size_t i = 0; i < d.props.size(); ++i) {
        const int at = propertyIndex(d.props[i].first);
        if (at < 0) fail(place, "props[" + std::to_string(i) + "] is no property of the table");
        const PropertyMask bit = PropertyMask{1} << at;
        if (set & bit) fail(place, givenTwice(d.props[i].first->key, "props"));
        set |= bit;
      }
      const KindRules& rules = kindRules();
      // Say the kind has 0110, needs 0010, and the node sets 0101. The first part leaves 0001, a
      // property that does not apply, and the second leaves 0010, one that is missing. The table
      // is walked just in such a case, and its first offending row gives the message.
      if ((set & ~rules.has[kind]) || (rules.needs[kind] & ~set)) {
        const auto table = propertyTable();
        for (std::size_t i = 0; i < table.size(); ++i)
          if (propertyBreaks(table[i], d.kind, (set >> i) & 1))
            fail(place, propertyFault(table[i], d.kind, (set >> i) & 1));
      }
      for (const auto& [def, value] : d.props)
        if (const std::string f = valueFault(*def, value); !f.empty()) fail(place, f);
    }
    for (std::size_t i = 0; i < d.children.size(); ++i) {
      Place child{&place, i, nullptr};
      node(d.children[i], child, depth + 1);
    }
  }
};

}  // namespace

// Finds the node by its address, so `node` must lie in this very tree; an equal copy is not found
// and gives "". The format is that of the paths in messages, such as "Node/UI[2]".
std::string nodePath(const LayoutDesc& desc, const NodeDesc& node) {
  std::string path = desc.root.name;
  if (&desc.root == &node) return path;
  // The nodes open on the way down, each with the child looked at next and
  // the length of the path above it: a tree of any depth is searched.
  struct Open {
    const NodeDesc* node;
    std::size_t next;
    std::size_t above;
  };
  std::vector<Open> walk{{&desc.root, 0, 0}};
  while (!walk.empty()) {
    Open& at = walk.back();
    if (at.next == at.node->children.size()) {
      // `path` is one buffer for the whole walk. Entering child 2, "UI", from "Node" notes length
      // 4 and makes "Node/UI[2]"; leaving it cuts back to those 4 characters.
      path.resize(at.above);
      walk.pop_back();
      continue;
    }
    const std::size_t i = at.next++;
    const NodeDesc& child = at.node->children[i];
    const std::size_t above = path.size();
    path += "/" + child.name + "[" + std::to_string(i) + "]";
    if (&child == &node) return path;
    // May move the open nodes in memory, so `at` must not be used after this. `child` lies in the
    // description and is unaffected.
    walk.push_back({&child, 0, above});
  }
  return {};
}

void checkNodes(const LayoutDesc& desc) {
  NodeChecker checker{desc, {}};
  Place root;
  checker.node(desc.root, root, 0);
}

// Covers what build() reads from the description itself and not from the plan, which is why
// build() calls it even when a plan exists. A target without a labelled node is not noticed here;
// makePlan() throws for it.
void checkTopLevel(const LayoutDesc& desc) {
  const auto check = [&](const std::string& where, const std::string& fault) {
    if (!fault.empty()) throw Error(desc.module + ": " + where + ": " + fault);
  };
  if (desc.module.empty()) check("top level", "'module' must be a non-empty string");
  if (desc.style != LayoutStyle::Plain && desc.style != LayoutStyle::Keyed)
    check("top level", "'style' must be \"plain\" or \"keyed\"");
  if (desc.file.empty()) check("top level", "'file' must be a non-empty string");
  if (desc.designSize)
    check("top level", designSizeFault(desc.designSize->width, desc.designSize->height));
  check("animation", durationFault(desc.duration));
  check("animation", speedFault(desc.speed));
  for (std::size_t i = 0; i < desc.timelines.size(); ++i) {
    const TimelineDesc& t = desc.timelines[i];
    // A function rather than a string, so the text is put together only when there is a fault to
    // report.
    const auto where = [&] { return "timelines[" + std::to_string(i) + "]"; };
    if (t.kind != engine::TimelineKind::Position && t.kind != engine::TimelineKind::Scale &&
        t.kind != engine::TimelineKind::RotationSkew)
      check(where(), "unknown timeline kind #" + std::to_string(static_cast<int>(t.kind)));
    for (std::size_t k = 0; k < t.frames.size(); ++k) {
      const engine::Frame& f = t.frames[k];
      // The tests run in the order Reader uses, each one only while no fault has been found, so
      // the first message is kept.
      std::string fault = frameIndexFault(f.index, k ? &t.frames[k - 1] : nullptr);
      if (fault.empty()) fault = tweenTypeFault(f.tweenType);
      if (fault.empty()) fault = frameValueFault(f.x, "x");
      if (fault.empty()) fault = frameValueFault(f.y, "y");
      if (!fault.empty()) check(where() + ".frames[" + std::to_string(k) + "]", fault);
    }
  }
}

LayoutDesc parseLayout(std::string_view text, std::string_view source) {
  const Reader r{source};
  try {
    LayoutDesc d = r.layout(parseJson(text, source));
    // Goes straight to the plan, where prepare() would walk the tree again to check rules that
    // Reader has just applied.
    planChecked(d);  // its rules were checked as it was read
    return d;
  } catch (const Error&) {
    // These messages already name the source and the place, so they pass on unchanged; the handler
    // below adds the source to exceptions that lack it.
    throw;
  } catch (const std::exception& e) {
    // A fault of the reader itself; still reported against the file.
    throw Error(std::string(source) + ": cannot read the layout: " + e.what());
  }
}

}  // namespace quorin::stu
