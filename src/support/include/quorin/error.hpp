#pragma once
// The one exception type of the library.

#include <memory>
#include <stdexcept>
#include <string>

namespace quorin {

/// Raised for bad input and misuse. The message says what was wrong and
/// where (file and line, record type and field, sheet and row, node path).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message)
      : std::runtime_error(message), message_(std::make_shared<const std::string>(message)) {}
  explicit Error(const char* message) : Error(std::string(message)) {}

  /// The whole message; what() ends at its first NUL, this keeps what
  /// follows it (a quoted text may hold NULs).
  const std::string& message() const noexcept { return *message_; }

 private:
  std::shared_ptr<const std::string> message_;
};

/// The whole message of an exception: an Error's message(), else what().
inline std::string messageOf(const std::exception& e) {
  if (const auto* q = dynamic_cast<const Error*>(&e)) return q->message();
  return e.what();
}

}  // namespace quorin
