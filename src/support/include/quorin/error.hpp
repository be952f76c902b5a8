#pragma once
// The one exception type of the library.

#include <stdexcept>
#include <string>

namespace quorin {

/// Raised for bad input and misuse. The message says what was wrong and
/// where (file and line, record type and field, sheet and row, node path).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quorin
