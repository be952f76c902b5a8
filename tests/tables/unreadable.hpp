#pragma once
// A folder or file made unreadable for a test's span, then given back to its
// owner.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace quorin::tables::testing {

class Unreadable {
 public:
  explicit Unreadable(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::permissions(path_, std::filesystem::perms::none);
  }
  ~Unreadable() { std::filesystem::permissions(path_, std::filesystem::perms::owner_all); }
  Unreadable(const Unreadable&) = delete;
  Unreadable& operator=(const Unreadable&) = delete;

  /// False for a reader that permissions do not bind (root, CAP_DAC_OVERRIDE).
  bool holds() const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd < 0;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quorin::tables::testing
