#include <quorin/zero/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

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

class Writer {
 public:
  Writer(std::ostream& out, const JsonOptions& o) : out_(out), o_(o) {}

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
        record(*v.asRecord(), depth);
        break;
      case Form::Array:
        array(*v.asArray(), depth);
        break;
      case Form::Enum: {
        auto e = *v.asEnum();
        if (!e.enumeration) throw Error("an enumeration value of no enumeration cannot be written");
        out_ << "{\"$enum\": ";
        writeJsonString(out_, e.enumeration->name());
        out_ << ", \"index\": " << e.index << ", \"value\": ";
        writeJsonString(out_, e.name());
        out_ << "}";
        break;
      }
      case Form::Object:
        out_ << "{\"$object\": ";
        writeJsonString(out_, v.asObject()->typeName());
        out_ << "}";
        break;
      case Form::Function:
        out_ << "{\"$function\": true}";
        break;
      case Form::Table: {
        JsonValueOptions one;
        one.markCycles = true;
        out_ << writeJsonValue(v, one);
        break;
      }
    }
  }

 private:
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

  // Writes `"key": ` after a separator.
  void key(bool& first, int depth, std::string_view k) {
    if (!first) out_.put(',');
    first = false;
    newline(depth);
    writeJsonString(out_, k);
    out_ << ": ";
  }

  static bool empty(const Value& v) {
    if (auto t = v.asText()) return t->empty();
    if (auto n = v.asNumber()) return *n == 0;
    return v.isNil();
  }

  void field(const Record& r, std::string_view name, const Value& v, int depth) {
    if (!o_.showSecrets && o_.isSecret && !empty(v) && o_.isSecret(r.typeName(), name)) {
      out_ << "\"***\"";
      return;
    }
    value(v, depth);
  }

  // Records and arrays open around the one being written; bounded so that a
  // record holding itself, or a chain too long for the stack, is refused.
  class Nest {
   public:
    explicit Nest(int& open) : open_(open) {
      if (++open_ > kMaxNesting)
        throw Error("toJson: records and arrays nest deeper than " + std::to_string(kMaxNesting) +
                    " levels (a record or array may hold itself)");
    }
    ~Nest() { --open_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    int& open_;
  };

  void record(const Record& r, int depth) {
    const Nest nest(open_);
    out_.put('{');
    bool first = true;
    key(first, depth + 1, "$type");
    writeJsonString(out_, r.typeName());
    key(first, depth + 1, "$build");
    writeJsonString(out_, buildName(r.build()));
    bool inExtra = false, firstExtra = true;
    r.forEachField([&](std::string_view name, const Value& v, bool extra) {
      if (!extra) {
        key(first, depth + 1, name);
        field(r, name, v, depth + 1);
        return;
      }
      if (!inExtra) {
        key(first, depth + 1, "$extra");
        out_.put('{');
        inExtra = true;
      }
      key(firstExtra, depth + 2, name);
      value(v, depth + 2);
    });
    if (inExtra) {
      newline(depth + 1);
      out_.put('}');
    }
    newline(depth);
    out_.put('}');
  }

  void array(const Array& a, int depth) {
    const Nest nest(open_);
    out_ << "{\"$array\": {";
    bool first = true;
    key(first, depth + 1, "key");
    if (a.key())
      writeJsonString(out_, *a.key());
    else
      out_ << "null";
    key(first, depth + 1, "template");
    value(a.elementTemplate(), depth + 1);
    key(first, depth + 1, "elements");
    out_.put('[');
    bool f2 = true;
    for (const Value& e : a.elements()) {
      if (!f2) out_.put(',');
      f2 = false;
      newline(depth + 2);
      value(e, depth + 2);
    }
    if (!f2) newline(depth + 1);
    out_.put(']');
    newline(depth);
    out_ << "}}";
  }

  std::ostream& out_;
  const JsonOptions& o_;
  int open_ = 0;
};

}  // namespace

void writeJson(std::ostream& out, const Value& v, const JsonOptions& options) {
  Writer(out, options).value(v, 0);
}

std::string toJson(const Value& v, const JsonOptions& options) {
  std::ostringstream s;
  writeJson(s, v, options);
  return s.str();
}

}  // namespace quorin::zero
