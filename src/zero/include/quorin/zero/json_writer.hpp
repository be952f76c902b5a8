#pragma once
// JSON text written token by token into a buffer of bounded size, as
// nlohmann's compact dump writes it, so that a writer can stop as soon as
// the text passes its bound instead of building a document first. A text
// that is not valid UTF-8 is written as {"$bytes": "<hex>"} (a key as the
// text "$bytes:<hex>"), here and by every JSON writer of the system.
//
// Example:
//   zero::JsonWriter w;
//   w.beginObject();
//   w.key("a");
//   w.beginArray();
//   w.value(std::int64_t{1});
//   w.value("two");
//   w.endArray();
//   w.endObject();
//   // w.text() == R"({"a":[1,"two"]})"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <quorin/error.hpp>

namespace quorin::zero {

/// Whether a text is valid UTF-8 (no overlong forms, surrogates or code
/// points above U+10FFFF).
bool isUtf8(std::string_view s);

/// The bytes of a text as lowercase hex digits, two a byte.
std::string hexBytes(std::string_view bytes);

/// Raised when a JsonWriter's text would pass its bound; the text written
/// so far is kept, up to the token that would have passed it (that token
/// and its separator are not written).
class JsonLimitError : public Error {
 public:
  using Error::Error;
};

class JsonWriter {
 public:
  /// A writer whose text may hold at most `limit` bytes: each token is
  /// checked before it is written, so no text, however long, takes it past.
  explicit JsonWriter(std::size_t limit = std::numeric_limits<std::size_t>::max());
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  /// The key of the next value of the open object; one that is not valid
  /// UTF-8 is written as "$bytes:<hex>".
  void key(std::string_view k);

  void null();
  void value(bool b);
  void value(std::int64_t i);
  void value(std::uint64_t u);
  void value(int i) { value(static_cast<std::int64_t>(i)); }
  /// A real as nlohmann writes it (NaN and the infinities as null).
  void value(double d);
  /// A text; one that is not valid UTF-8 as {"$bytes": "<hex>"}.
  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(const std::string& text) { value(std::string_view(text)); }
  /// A whole document, its texts and keys by the rules above.
  void value(const nlohmann::ordered_json& j);
  /// Text that is already one JSON value, written as it stands.
  void raw(std::string_view json);

  /// What is written so far.
  const std::string& text() const { return out_; }
  std::size_t size() const { return out_.size(); }
  std::size_t limit() const { return limit_; }
  /// Takes the text out; the writer is empty after.
  std::string take();

 private:
  void open(char bracket);
  void close(char bracket);
  void separate();
  void room(std::size_t bytes);
  void roomForText(std::string_view s, std::size_t more);
  [[noreturn]] void passed() const;
  void dumped(const nlohmann::ordered_json& j);
  void text(std::string_view s);

  std::size_t limit_;
  std::string out_;
  bool comma_ = false;
  nlohmann::ordered_json scratch_;
  std::unique_ptr<nlohmann::detail::serializer<nlohmann::ordered_json>> serializer_;
};

}  // namespace quorin::zero
