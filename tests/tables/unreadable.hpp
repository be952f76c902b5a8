#pragma once
// A folder made unreadable for a test's span, then given back to its owner.

#include <filesystem>
#include <system_error>

namespace quorin::tables::testing {

class Unreadable {
 public:
  explicit Unreadable(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::permissions(folder_, std::filesystem::perms::none);
  }
  ~Unreadable() { std::filesystem::permissions(folder_, std::filesystem::perms::owner_all); }
  Unreadable(const Unreadable&) = delete;
  Unreadable& operator=(const Unreadable&) = delete;

  /// False for a reader that permissions do not bind (root, CAP_DAC_OVERRIDE).
  bool holds() const {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder_, ec);
    return static_cast<bool>(ec);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace quorin::tables::testing
