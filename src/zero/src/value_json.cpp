#include <quorin/zero/value_json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>
#include <vector>

#include <quorin/error.hpp>
#include <quorin/keyed_hash.hpp>
#include <quorin/zero/json_parse.hpp>
#include <quorin/zero/table.hpp>

namespace quorin::zero {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An integral real within the whole-number range, as that whole number.
bool wholeReal(double d, std::int64_t& out) {
  if (!(std::trunc(d) == d) || !(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
    return false;
  out = static_cast<std::int64_t>(d);
  return true;
}

// ---- Writing -----------------------------------------------------------------

// A whole number past the 64-bit range in plain digits: the fewest digits
// that read back as the same number, then zeros (1e+20 is
// "100000000000000000000").
std::string wholeDigits(double d) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));  // -d.ddde+NN
  const std::size_t e = sci.find('e');
  std::string out;
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  for (const char c : sci.substr(0, e))
    if (c != '.') out.push_back(c);
  const std::size_t digits = out.size() - (out.front() == '-');
  out.append(static_cast<std::size_t>(exponent + 1) - digits, '0');
  return out;
}

// The text of a real key: the shortest decimal form that reads back as the
// same number, all the digits of a whole one; an infinity, which has none,
// as "$number:inf" or "$number:-inf".
std::string realKeyText(double d) {
  if (std::isinf(d)) return d > 0 ? "$number:inf" : "$number:-inf";
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

class Writer {
 public:
  Writer(JsonWriter& w, const JsonValueOptions& o) : w_(w), o_(o) {}

  void write(const Value& v) {
    value(v);
    walk();
  }

  // Named values as an object ({} when there are none).
  void object(std::span<const std::pair<std::string_view, Value>> named) {
    std::vector<Entry> entries;
    entries.reserve(named.size());
    for (const auto& [name, v] : named) entries.push_back({Value(name), v});
    members(Value(), std::move(entries), "an object", false, true, false);
    walk();
  }

 private:
  struct Entry {
    Value key, value;
  };
  // An open container whose items are still being written: a table's list
  // part, an array's elements, entries as an object's members or as pairs.
  // The container is held until it closes, so that a hook may change or let
  // go of anything: a list or array is read again by position at each step.
  enum class Items : std::uint8_t { List, Elements, Members, Pairs };
  struct Open {
    Items items = Items::List;
    bool onPath = false;  // a container on the path, left when it closes
    std::size_t next = 0, size = 0;
    Value held = {};                     // the table, record or array
    std::vector<Entry> entries = {};     // copied from it, for members and pairs
    std::vector<std::string> keys = {};  // written forms, where keys may clash
  };

  // Writes a value, or opens it and leaves its items to walk().
  void value(const Value& v) {
    switch (v.form()) {
      case Form::Nil:
        return w_.null();
      case Form::Bool:
        return w_.value(*v.asBool());
      case Form::Number:
        return number(v);
      case Form::Text:
        return text(*v.asText());
      case Form::Record:
        return record(v);
      case Form::Array:
        return array(v);
      case Form::Enum: {
        const EnumValue e = *v.asEnum();
        if (!e.enumeration) throw Error("an enumeration value of no enumeration cannot be written");
        w_.beginObject();
        w_.key("$enum");
        text(e.enumeration->name());
        w_.key("index");
        w_.value(static_cast<std::int64_t>(e.index));
        w_.key("value");
        text(e.name());
        return w_.endObject();
      }
      case Form::Object: {
        auto object = v.asObject();
        if (o_.object) return o_.object(w_, object);
        w_.beginObject();
        w_.key("$object");
        text(object->typeName());
        return w_.endObject();
      }
      case Form::Function:
        if (o_.function) {
          const Value held = v;  // the hook may let go of what holds the function
          return o_.function(w_, *held.asFunction());
        }
        w_.beginObject();
        w_.key("$function");
        w_.value(true);
        return w_.endObject();
      case Form::Table:
        return table(v);
    }
  }

  void number(const Value& v) {
    if (auto i = v.asInteger()) return w_.value(*i);
    const double d = *v.asNumber();
    if (!std::isfinite(d)) {
      if (!o_.markNonFinite) return w_.null();
      w_.beginObject();
      w_.key("$number");
      w_.value(std::isnan(d) ? "nan" : d > 0 ? "inf" : "-inf");
      return w_.endObject();
    }
    if (std::trunc(d) != d) return w_.value(d);
    if (d >= 0 && d < 18446744073709551616.0) return w_.value(static_cast<std::uint64_t>(d));
    w_.raw(wholeDigits(d));
  }

  // A text that is not UTF-8 is {"$bytes": "<hex>"}, as the writer writes it.
  void text(std::string_view s) { w_.value(s); }

  std::string keyText(std::string_view s) const {
    if (isUtf8(s)) return std::string(s);
    if (o_.bytesKeys) return "$bytes:" + hexBytes(s);
    throw Error("cannot write a key that is not valid UTF-8 (bytes " + hexBytes(s) + ")");
  }
  std::string keyText(const Value& key) const {
    if (auto s = key.asText()) return keyText(*s);
    if (auto i = key.asInteger()) return std::to_string(*i);
    return realKeyText(*key.asNumber());
  }

  // Marks a container as being written; false when it is already. The path
  // is scanned up to kScanned levels; deeper ones are in a set.
  bool enter(const void* p) {
    bool seen = false;
    for (std::size_t i = 0, n = std::min(path_.size(), kScanned); i < n && !seen; ++i)
      seen = path_[i] == p;
    if (seen || (path_.size() > kScanned && deepPath_.contains(p))) {
      if (!o_.markCycles) throw Error("cannot write a value that holds itself as JSON");
      return false;
    }
    if (o_.maxDepth && path_.size() >= o_.maxDepth)
      throw Error("cannot write a value nested deeper than " + std::to_string(o_.maxDepth) +
                  " levels as JSON");
    if (path_.size() >= kScanned) deepPath_.insert(p);
    path_.push_back(p);
    return true;
  }
  void leave() {
    if (path_.size() > kScanned) deepPath_.erase(path_.back());
    path_.pop_back();
  }
  void cycle() {
    w_.beginObject();
    w_.key("$cycle");
    w_.value(true);
    w_.endObject();
  }

  // Entries as an object by their keys' texts; two keys of one text never
  // merge into one: they are written as a list of entries, or refused.
  // `mayClash` is false where no two keys can be written alike.
  void members(Value held, std::vector<Entry> entries, std::string_view what, bool emptyAsArray,
               bool mayClash, bool onPath) {
    if (entries.empty() && emptyAsArray) {
      w_.beginArray();
      w_.endArray();
      if (onPath) leave();
      return;
    }
    // {"$bytes": <text>} alone would read back as bytes.
    if (entries.size() == 1 && entries[0].key.asText() == std::string_view("$bytes") &&
        entries[0].value.asText() && isUtf8(*entries[0].value.asText()))
      return pairs(std::move(held), std::move(entries), onPath);
    std::vector<std::string> keys;
    if (mayClash) {
      keys.reserve(entries.size());
      for (const Entry& e : entries) keys.push_back(keyText(e.key));
      std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>> seen;
      seen.reserve(keys.size());
      for (const std::string& k : keys) {
        if (seen.insert(k).second) continue;
        if (!o_.entriesOnClash)
          throw Error("cannot write " + std::string(what) +
                      " as JSON: two of its keys are both \"" + k + "\"");
        return pairs(std::move(held), std::move(entries), onPath);
      }
    }
    w_.beginObject();
    open({.items = Items::Members,
          .onPath = onPath,
          .held = std::move(held),
          .entries = std::move(entries),
          .keys = std::move(keys)});
  }

  // {"$entries": [[key, value], ...]}.
  void pairs(Value held, std::vector<Entry> entries, bool onPath) {
    w_.beginObject();
    w_.key("$entries");
    w_.beginArray();
    open({.items = Items::Pairs,
          .onPath = onPath,
          .held = std::move(held),
          .entries = std::move(entries)});
  }

  // A key as a value: an infinite number key, which has no JSON number, as
  // {"$number": "inf" | "-inf"} whatever the options.
  void keyValue(const Value& key) {
    if (const auto d = key.asNumber(); d && std::isinf(*d)) {
      w_.beginObject();
      w_.key("$number");
      w_.value(*d > 0 ? "inf" : "-inf");
      return w_.endObject();
    }
    value(key);
  }

  void open(Open o) {
    switch (o.items) {
      case Items::List:
        break;
      case Items::Elements:
        o.size = o.held.asArray()->size();
        break;
      case Items::Members:
      case Items::Pairs:
        o.size = o.entries.size();
        break;
    }
    open_.push_back(std::move(o));
  }

  // Writes the items of the open containers, innermost first, closing each
  // when its last item is written.
  void walk() {
    while (!open_.empty()) {
      Open& o = open_.back();
      if (o.next == o.size) {
        close(o);
        open_.pop_back();
        continue;
      }
      const std::size_t i = o.next++;
      switch (o.items) {
        case Items::List:
          value(o.held.asTable()->get(Value(static_cast<std::int64_t>(i + 1))));
          break;
        case Items::Elements:
          value(o.held.asArray()->at(i));  // by position: a hook may have grown it
          break;
        case Items::Members: {
          const Entry& e = o.entries[i];
          if (!o.keys.empty())
            w_.key(o.keys[i]);
          else if (auto text = e.key.asText(); text && isUtf8(*text))
            w_.key(*text);
          else
            w_.key(keyText(e.key));
          value(e.value);  // may open another: `o` is not used after
          break;
        }
        case Items::Pairs: {
          if (i) w_.endArray();
          const Entry& e = o.entries[i];
          w_.beginArray();
          keyValue(e.key);
          value(e.value);
          break;
        }
      }
    }
  }

  void close(const Open& o) {
    switch (o.items) {
      case Items::List:
      case Items::Elements:
        w_.endArray();
        break;
      case Items::Members:
        w_.endObject();
        break;
      case Items::Pairs:
        if (o.size) w_.endArray();
        w_.endArray();
        w_.endObject();
        break;
    }
    if (o.onPath) leave();
  }

  // Whether two keys of a table may be written alike: a number key beside a
  // text key that may spell a number or an infinity, or a key that is not
  // UTF-8 beside a text key that begins as the written form of one.
  static bool mayClash(const std::vector<Entry>& entries) {
    bool number = false, digits = false, bytes = false, bytesLike = false;
    for (const Entry& e : entries) {
      const auto text = e.key.asText();
      if (!text) {
        number = true;
        continue;
      }
      digits = digits ||
               (!text->empty() && (std::isdigit(static_cast<unsigned char>(text->front())) ||
                                   text->front() == '-')) ||
               text->starts_with("$number:");
      bytesLike = bytesLike || text->starts_with("$bytes:");
      bytes = bytes || !isUtf8(*text);
    }
    return (number && digits) || (bytes && bytesLike);
  }

  void table(const Value& v) {
    const Table& t = *v.asTable();
    if (!enter(&t)) return cycle();
    if (t.length() == t.size()) {
      w_.beginArray();
      return open({.items = Items::List, .onPath = true, .size = t.length(), .held = v});
    }
    std::vector<Entry> entries;
    entries.reserve(t.size());
    for (auto [key, value] : t) entries.push_back({key, value});
    const bool clash = mayClash(entries);
    members(v, std::move(entries), "a table", false, clash, true);
  }

  void record(const Value& v) {
    const Record& r = *v.asRecord();
    if (!enter(&r)) return cycle();
    std::vector<Entry> entries;
    r.forEachField([&](std::string_view name, const Value& value, bool) {
      entries.push_back({Value(name), value});
    });
    members(v, std::move(entries), "a record", true, true, true);
  }

  void array(const Value& v) {
    if (!enter(v.asArray())) return cycle();
    w_.beginArray();
    open({.items = Items::Elements, .onPath = true, .held = v});
  }

  static constexpr std::size_t kScanned = 16;

  JsonWriter& w_;
  const JsonValueOptions& o_;
  std::vector<Open> open_;
  std::vector<const void*> path_;             // containers being written, outermost first
  std::unordered_set<const void*> deepPath_;  // those past kScanned
};

// ---- Reading -----------------------------------------------------------------

// The number key a key stands for: a key in canonical decimal form,
// -?(0|[1-9][0-9]*)(\.[0-9]*[1-9])? and not "-0", whose number is written
// back as the same text, or the text of an infinite key. Any other key, such
// as "0.10000000000000000001" (written back "0.1"), stays a text, so that no
// two keys of an object become one.
std::optional<Value> numberKey(const std::string& k) {
  if (k.starts_with('$')) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (k == "$number:inf") return Value(kInf);
    if (k == "$number:-inf") return Value(-kInf);
    return std::nullopt;
  }
  std::size_t i = 0;
  const std::size_t n = k.size();
  if (i < n && k[i] == '-') ++i;
  if (i >= n) return std::nullopt;
  if (k[i] == '0') {
    ++i;
  } else if (k[i] >= '1' && k[i] <= '9') {
    while (i < n && k[i] >= '0' && k[i] <= '9') ++i;
  } else {
    return std::nullopt;
  }
  const bool whole = i == n;
  if (!whole) {
    if (k[i] != '.' || i + 1 >= n || k.back() == '0') return std::nullopt;
    for (std::size_t j = i + 1; j < n; ++j)
      if (k[j] < '0' || k[j] > '9') return std::nullopt;
  }
  if (whole && k == "-0") return std::nullopt;
  if (whole) {
    std::int64_t v = 0;
    auto r = std::from_chars(k.data(), k.data() + n, v);
    if (r.ec == std::errc() && r.ptr == k.data() + n) return Value(v);
  }
  double d = 0;
  const auto r = std::from_chars(k.data(), k.data() + n, d);
  if (r.ec != std::errc() || r.ptr != k.data() + n) return std::nullopt;
  if (realKeyText(d) != k) return std::nullopt;
  return Value(d);
}

// Reads with a list of its own of the arrays and objects it is in, so that
// no depth recurses: each is read into its table, which is set in its
// holder once its last member is read.
class Reader {
 public:
  explicit Reader(std::string_view where) : where_(where) {}

  Value read(const Json& root) {
    Value out;
    if (!start(root, 0, out)) return out;
    while (!open_.empty()) {
      Open& o = open_.back();
      const Json& node = *o.node;
      if (o.next == node.size()) {
        Value done(std::move(o.table));
        open_.pop_back();
        if (open_.empty()) return done;
        put(std::move(done));
        continue;
      }
      const std::size_t i = o.next++;
      const int depth = static_cast<int>(open_.size());
      const Json* child;
      if (node.is_array()) {
        path_.push_back({{}, i});
        o.key = Value(static_cast<std::int64_t>(i + 1));
        child = &node[i];
      } else {
        const auto& member =
            *(node.get_ref<const Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(i));
        path_.push_back({member.first, kKey});
        o.key = numberKey(member.first).value_or(Value(member.first));
        child = &member.second;
      }
      Value v;
      if (start(*child, depth, v)) continue;  // opened: set when it closes
      put(std::move(v));
    }
    return out;
  }

 private:
  struct Open {
    const Json* node;
    TableRef table;
    std::size_t next = 0;
    Value key = {};  // of the member being read
  };

  // Reads a scalar or a $bytes object into `out` and answers false, or opens
  // an array or object and answers true.
  bool start(const Json& j, int depth, Value& out) {
    switch (j.type()) {
      case Json::value_t::null:
      case Json::value_t::discarded:
        return false;
      case Json::value_t::boolean:
        out = Value(j.get<bool>());
        return false;
      case Json::value_t::number_integer:
        out = Value(j.get<std::int64_t>());
        return false;
      case Json::value_t::number_unsigned: {
        const auto u = j.get<std::uint64_t>();
        out = u <= static_cast<std::uint64_t>(INT64_MAX) ? Value(static_cast<std::int64_t>(u))
                                                         : Value(static_cast<double>(u));
        return false;
      }
      case Json::value_t::number_float: {
        const double d = j.get<double>();
        std::int64_t i;
        out = wholeReal(d, i) ? Value(i) : Value(d);
        return false;
      }
      case Json::value_t::string:
        out = Value(j.get_ref<const std::string&>());
        return false;
      case Json::value_t::binary:
        fail("binary data is no value");
      case Json::value_t::array:
        enter(depth);
        open_.push_back({&j, Table::make()});
        return true;
      case Json::value_t::object:
        enter(depth);
        if (j.size() == 1 && j.begin().key() == "$bytes" && j.begin()->is_string()) {
          path_.push_back({"$bytes", kKey});
          out = bytes(j.begin()->get_ref<const std::string&>());
          path_.pop_back();
          return false;
        }
        open_.push_back({&j, Table::make()});
        return true;
    }
    return false;
  }

  // Sets the member just read in the innermost open table.
  void put(Value v) {
    Open& o = open_.back();
    o.table->set(o.key, std::move(v));
    path_.pop_back();
  }

  void enter(int depth) {
    if (depth >= kMaxJsonDepth)
      fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  }

  Value bytes(const std::string& h) {
    if (h.size() % 2) fail("$bytes has an odd number of hex digits");
    std::string out(h.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
      const int hi = hexDigit(h[2 * i]), lo = hexDigit(h[2 * i + 1]);
      if (hi < 0 || lo < 0) fail("$bytes is not hex: \"" + h + "\"");
      out[i] = static_cast<char>(hi * 16 + lo);
    }
    return Value(out);
  }

  [[noreturn]] void fail(const std::string& what) const {
    std::string pointer;
    for (const Step& step : path_) {
      pointer += '/';
      if (step.index != kKey) {
        pointer += std::to_string(step.index);
        continue;
      }
      for (char c : step.key) {
        if (c == '~')
          pointer += "~0";
        else if (c == '/')
          pointer += "~1";
        else
          pointer += c;
      }
    }
    throw Error(std::string(where_) + ": at " + (pointer.empty() ? "/" : pointer) + ": " + what);
  }

  std::string_view where_;
  // A step of the path read so far: an object's key (viewed in the document
  // being read) or an array's index.
  static constexpr std::size_t kKey = static_cast<std::size_t>(-1);
  struct Step {
    std::string_view key;
    std::size_t index;
  };
  std::vector<Step> path_;
  std::vector<Open> open_;
};

}  // namespace

void writeJsonValue(JsonWriter& w, const Value& v, const JsonValueOptions& options) {
  Writer(w, options).write(v);
}

std::string writeJsonValue(const Value& v, const JsonValueOptions& options) {
  JsonWriter w;
  writeJsonValue(w, v, options);
  return w.take();
}

void writeJsonObject(JsonWriter& w, std::span<const std::pair<std::string_view, Value>> members,
                     const JsonValueOptions& options) {
  Writer(w, options).object(members);
}

Value fromJsonValue(const Json& json, std::string_view where) { return Reader(where).read(json); }

Value readJsonValue(std::string_view text, std::string_view where) {
  Json j;
  try {
    j = parseJson(text);
  } catch (const Json::exception& e) {
    throw Error(std::string(where) + ": " + e.what());
  }
  return fromJsonValue(j, where);
}

}  // namespace quorin::zero
