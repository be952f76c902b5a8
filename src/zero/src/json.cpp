#include <quorin/zero/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include <quorin/error.hpp>
#include <quorin/zero/value_json.hpp>

namespace quorin::zero {

void writeJsonString(std::ostream& out, std::string_view s) {
  out.put('"');
  // Runs of characters that need no escape go out in one write.
  std::size_t run = 0;
  auto flush = [&](std::size_t end) {
    if (end > run) out.write(s.data() + run, static_cast<std::streamsize>(end - run));
    run = end + 1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    flush(i);
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '\t':
        out << "\\t";
        break;
      case '\b':
        out << "\\b";
        break;
      case '\f':
        out << "\\f";
        break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out << buf;
      }
    }
  }
  flush(s.size());
  out.put('"');
}

namespace {

// Writes a value with a list of its own of the records and arrays it is in,
// so that no depth recurses. Each one on the list is held while its fields or
// elements are written, and read again by position at each step, so that a
// secret check or an object's type name that changes it leaves nothing
// dangling.
class Writer {
 public:
  Writer(std::ostream& out, const JsonOptions& o) : out_(out), o_(o) {}

  void write(const Value& v) {
    value(v, 0);
    while (!open_.empty()) step();
  }

 private:
  struct Open {
    Value held;  // the record or array
    int depth;
    std::size_t next = 0;       // declared fields, or key, template, then elements
    std::size_t nextExtra = 0;  // a record's extra fields, once past the declared ones
    bool first = true, inExtras = false, firstExtra = true;
  };

  // Writes a scalar, or opens a record or array and leaves its items to step().
  void value(const Value& v, int depth) {
    switch (v.form()) {
      case Form::Nil:
        out_ << "null";
        break;
      case Form::Bool:
        out_ << (*v.asBool() ? "true" : "false");
        break;
      case Form::Number:
        number(v);
        break;
      case Form::Text:
        text(*v.asText());
        break;
      case Form::Record:
      case Form::Array:
        open(v, depth);
        break;
      case Form::Enum: {
        auto e = *v.asEnum();
        if (!e.enumeration) throw Error("an enumeration value of no enumeration cannot be written");
        out_ << "{\"$enum\": ";
        text(e.enumeration->name());
        out_ << ", \"index\": " << e.index << ", \"value\": ";
        text(e.name());
        out_ << "}";
        break;
      }
      case Form::Object: {
        const std::shared_ptr<Object> object = v.asObject();
        const std::string name(object->typeName());
        out_ << "{\"$object\": ";
        text(name);
        out_ << "}";
        break;
      }
      case Form::Function:
        out_ << "{\"$function\": true}";
        break;
      case Form::Table: {
        JsonValueOptions one;
        one.markCycles = true;
        one.bytesKeys = true;
        one.entriesOnClash = true;
        out_ << writeJsonValue(Value(v), one);
        break;
      }
    }
  }

  // A text that is not valid UTF-8 as {"$bytes": "<hex>"}, as every JSON
  // writer of the system writes it.
  void text(std::string_view s) {
    if (isUtf8(s)) return writeJsonString(out_, s);
    out_ << "{\"$bytes\": ";
    writeJsonString(out_, hexBytes(s));
    out_.put('}');
  }

  void number(const Value& v) {
    if (auto i = v.asInteger(); i && v.asNumber() == static_cast<double>(*i)) {
      out_ << *i;
      return;
    }
    double d = *v.asNumber();
    if (!std::isfinite(d)) {
      out_ << "null";
      return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    out_ << buf;
  }

  void newline(int depth) {
    if (o_.indent <= 0) return;
    // The line break and its indent in as few writes as the run allows.
    static constexpr char run[] = "\n                                ";
    constexpr std::streamsize kRun = sizeof run - 1;
    std::streamsize n = 1 + static_cast<std::streamsize>(depth) * o_.indent;
    out_.write(run, std::min(n, kRun));
    for (n -= kRun; n > 0; n -= kRun - 1) out_.write(run + 1, std::min(n, kRun - 1));
  }

  // Writes `"key": ` after a separator; a name that is not valid UTF-8 as
  // "$bytes:<hex>", as every JSON writer of the system writes it.
  void key(bool& first, int depth, std::string_view k) {
    if (!first) out_.put(',');
    first = false;
    newline(depth);
    if (isUtf8(k))
      writeJsonString(out_, k);
    else
      writeJsonString(out_, "$bytes:" + hexBytes(k));
    out_ << ": ";
  }

  static bool empty(const Value& v) {
    if (auto t = v.asText()) return t->empty();
    if (auto n = v.asNumber()) return *n == 0;
    return v.isNil();
  }

  // Records and arrays open around the one being written are bounded, so
  // that a record or array holding itself is refused.
  void open(const Value& v, int depth) {
    if (open_.size() >= static_cast<std::size_t>(kMaxNesting))
      throw Error("toJson: records and arrays nest deeper than " + std::to_string(kMaxNesting) +
                  " levels (a record or array may hold itself)");
    open_.push_back({.held = v, .depth = depth});
    if (const Record* r = v.asRecord()) {
      out_.put('{');
      Open& o = open_.back();
      key(o.first, depth + 1, "$type");
      text(r->typeName());
      key(o.first, depth + 1, "$build");
      writeJsonString(out_, buildName(r->build()));
    } else {
      out_ << "{\"$array\": {";
    }
  }

  // Writes the next item of the innermost open record or array, or closes it.
  void step() {
    Open& o = open_.back();
    const int depth = o.depth;
    if (const Record* r = o.held.asRecord()) {
      if (!o.inExtras && o.next < r->size()) {
        const std::size_t i = o.next++;
        const std::string_view name = r->nameAt(i);
        key(o.first, depth + 1, name);
        // The secret check may change the record: the field is read after it.
        if (!o_.showSecrets && o_.isSecret && !empty(r->valueAt(i)) &&
            o_.isSecret(r->typeName(), name)) {
          out_ << "\"***\"";
          return;
        }
        return value(r->valueAt(i), depth + 1);  // may open another: `o` is not used after
      }
      if (o.nextExtra < r->extraCount()) {
        if (!o.inExtras) {
          o.inExtras = true;
          key(o.first, depth + 1, "$extra");
          out_.put('{');
        }
        const auto& [name, v] = r->extraAt(o.nextExtra++);
        key(o.firstExtra, depth + 2, name);
        return value(v, depth + 2);
      }
      if (o.inExtras) {
        newline(depth + 1);
        out_.put('}');
      }
      newline(depth);
      out_.put('}');
      open_.pop_back();
      return;
    }
    const Array& a = *o.held.asArray();
    const std::size_t i = o.next++;
    if (i == 0) {
      key(o.first, depth + 1, "key");
      if (a.key())
        text(*a.key());
      else
        out_ << "null";
      return;
    }
    if (i == 1) {
      key(o.first, depth + 1, "template");
      return value(a.elementTemplate(), depth + 1);
    }
    if (i == 2) {
      key(o.first, depth + 1, "elements");
      out_.put('[');
    }
    if (i - 2 < a.size()) {
      if (i > 2) out_.put(',');
      newline(depth + 2);
      return value(a.at(i - 2), depth + 2);
    }
    if (i > 2) newline(depth + 1);
    out_.put(']');
    newline(depth);
    out_ << "}}";
    open_.pop_back();
  }

  std::ostream& out_;
  const JsonOptions& o_;
  std::vector<Open> open_;
};

}  // namespace

void writeJson(std::ostream& out, const Value& v, const JsonOptions& options) {
  Writer(out, options).write(v);
}

std::string toJson(const Value& v, const JsonOptions& options) {
  std::ostringstream s;
  writeJson(s, v, options);
  return s.str();
}

}  // namespace quorin::zero
