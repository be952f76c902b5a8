#include <quorin/zero/json_writer.hpp>

#include <algorithm>
#include <charconv>
#include <vector>

namespace quorin::zero {

using Json = nlohmann::ordered_json;

bool isUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    p += more + 1;
  }
  return true;
}

std::string hexBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

JsonWriter::JsonWriter(std::size_t limit)
    : limit_(limit),
      scratch_(std::string()),
      serializer_(std::make_unique<nlohmann::detail::serializer<Json>>(
          nlohmann::detail::output_adapter<char, std::string>(out_), ' ',
          nlohmann::json::error_handler_t::replace)) {}

JsonWriter::~JsonWriter() = default;

namespace {
// The size of a valid UTF-8 text as a JSON string, quotes and escapes
// included, as nlohmann escapes it.
std::size_t quotedSize(std::string_view s) {
  std::size_t n = 2 + s.size();
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r')
      n += 1;
    else if (c < 0x20)
      n += 5;
  }
  return n;
}
}  // namespace

void JsonWriter::separate() {
  if (comma_) out_.push_back(',');
}

// Refuses a text token (and `more` bytes after it) that would take the text
// past the bound; its size is counted only when the bound is near.
void JsonWriter::roomForText(std::string_view s, std::size_t more) {
  const std::size_t left = limit_ - std::min(limit_, out_.size());
  if (s.size() < left / 8 && 6 * s.size() + 3 + more <= left) return;  // escaped at most 6 a byte
  room(quotedSize(s) + more);
}

// Refuses a token of `bytes` bytes (its separator aside) that would take the
// text past the bound, before any of it is written.
void JsonWriter::room(std::size_t bytes) {
  const std::size_t n = bytes + (comma_ ? 1 : 0);
  if (n > limit_ || out_.size() > limit_ - n) passed();
}

void JsonWriter::passed() const {
  throw JsonLimitError("the JSON text passes " + std::to_string(limit_) +
                       " bytes, the most it may hold");
}

void JsonWriter::open(char bracket) {
  room(1);
  separate();
  out_.push_back(bracket);
  comma_ = false;
}

void JsonWriter::close(char bracket) {
  if (out_.size() >= limit_) passed();
  out_.push_back(bracket);
  comma_ = true;
}

void JsonWriter::key(std::string_view k) {
  if (isUtf8(k)) {
    roomForText(k, 1);
    separate();
    text(k);
  } else {
    const std::string bytes = "$bytes:" + hexBytes(k);
    roomForText(bytes, 1);
    separate();
    text(bytes);
  }
  out_.push_back(':');
  comma_ = false;
}

// A text known to be valid UTF-8, escaped as nlohmann escapes it.
void JsonWriter::text(std::string_view s) {
  // The serializer escapes what a document holds; the scratch text keeps
  // its buffer from one text to the next.
  scratch_.get_ref<std::string&>().assign(s);
  serializer_->dump(scratch_, false, false, 0);
}

void JsonWriter::null() { raw("null"); }

void JsonWriter::value(bool b) { raw(b ? "true" : "false"); }

void JsonWriter::value(std::int64_t i) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, i);
  raw(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void JsonWriter::value(std::uint64_t u) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, u);
  raw(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void JsonWriter::value(double d) { dumped(Json(d)); }

// A token as the serializer writes it, taken back when it passes the bound.
void JsonWriter::dumped(const Json& j) {
  const std::size_t before = out_.size();
  room(0);
  separate();
  serializer_->dump(j, false, false, 0);
  if (out_.size() > limit_) {
    out_.resize(before);
    passed();
  }
  comma_ = true;
}

void JsonWriter::value(std::string_view s) {
  if (!isUtf8(s)) {
    beginObject();
    key("$bytes");
    value(hexBytes(s));
    return endObject();
  }
  roomForText(s, 0);
  separate();
  text(s);
  comma_ = true;
}

// Walks the document with a stack of its open containers, so that no depth
// of nesting recurses.
void JsonWriter::value(const Json& j) {
  struct Open {
    const Json* node;
    std::size_t next;
  };
  std::vector<Open> open;
  const Json* at = &j;
  for (;;) {
    if (at) {
      switch (at->type()) {
        case Json::value_t::object:
          beginObject();
          open.push_back({at, 0});
          break;
        case Json::value_t::array:
          beginArray();
          open.push_back({at, 0});
          break;
        case Json::value_t::string:
          value(at->get_ref<const std::string&>());
          break;
        case Json::value_t::number_integer:
          value(at->get<std::int64_t>());
          break;
        case Json::value_t::number_unsigned:
          value(at->get<std::uint64_t>());
          break;
        case Json::value_t::boolean:
          value(at->get<bool>());
          break;
        case Json::value_t::null:
        case Json::value_t::discarded:
          null();
          break;
        default:  // reals and binary data, as the serializer writes them
          dumped(*at);
      }
      at = nullptr;
    }
    if (open.empty()) return;
    Open& top = open.back();
    if (top.node->is_object()) {
      const auto& members = top.node->get_ref<const Json::object_t&>();
      if (top.next == members.size()) {
        open.pop_back();
        endObject();
        continue;
      }
      const auto& member = *(members.begin() + static_cast<std::ptrdiff_t>(top.next++));
      key(member.first);
      at = &member.second;
    } else {
      const auto& items = top.node->get_ref<const Json::array_t&>();
      if (top.next == items.size()) {
        open.pop_back();
        endArray();
        continue;
      }
      at = &items[top.next++];
    }
  }
}

void JsonWriter::raw(std::string_view json) {
  room(json.size());
  separate();
  out_.append(json);
  comma_ = true;
}

std::string JsonWriter::take() {
  std::string s = std::move(out_);
  out_.clear();
  comma_ = false;
  return s;
}

}  // namespace quorin::zero
