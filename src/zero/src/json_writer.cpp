#include <quorin/zero/json_writer.hpp>

#include <charconv>

namespace quorin::zero {

using Json = nlohmann::ordered_json;

JsonWriter::JsonWriter(std::size_t limit)
    : limit_(limit),
      scratch_(std::string()),
      serializer_(std::make_unique<nlohmann::detail::serializer<Json>>(
          nlohmann::detail::output_adapter<char, std::string>(out_), ' ',
          nlohmann::json::error_handler_t::replace)) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::separate() {
  if (comma_) out_.push_back(',');
}

void JsonWriter::check() {
  if (out_.size() > limit_)
    throw JsonLimitError("the JSON text passes " + std::to_string(limit_) +
                         " bytes, the most it may hold");
}

void JsonWriter::open(char bracket) {
  separate();
  out_.push_back(bracket);
  comma_ = false;
  check();
}

void JsonWriter::close(char bracket) {
  out_.push_back(bracket);
  comma_ = true;
  check();
}

void JsonWriter::key(std::string_view k) {
  value(k);
  out_.push_back(':');
  comma_ = false;
  check();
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

void JsonWriter::value(double d) { value(Json(d)); }

void JsonWriter::value(std::string_view text) {
  separate();
  // The serializer escapes what a document holds; the scratch text keeps
  // its buffer from one text to the next.
  scratch_.get_ref<std::string&>().assign(text);
  serializer_->dump(scratch_, false, false, 0);
  comma_ = true;
  check();
}

void JsonWriter::value(const Json& j) {
  separate();
  serializer_->dump(j, false, false, 0);
  comma_ = true;
  check();
}

void JsonWriter::raw(std::string_view json) {
  separate();
  out_.append(json);
  comma_ = true;
  check();
}

std::string JsonWriter::take() {
  std::string s = std::move(out_);
  out_.clear();
  comma_ = false;
  return s;
}

}  // namespace quorin::zero
