#pragma once
// The byte buffer of the markup writers and the scratch space that keeps one
// per thread from call to call.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace quorin::gameui::text {

// A growing byte buffer for the writers: appends without the bookkeeping of
// std::string, and no zero-filling of room not yet written.
class Buffer {
 public:
  [[gnu::always_inline]] void append(const char* p, std::size_t n) {
    if (n > cap_ - size_) grow(n);
    char* d = data_.get() + size_;
    size_ += n;
    if (n <= 16) {  // the usual short piece: no call
      for (std::size_t k = 0; k < n; ++k) d[k] = p[k];
      return;
    }
    std::memcpy(d, p, n);
  }
  void append(std::string_view s) { append(s.data(), s.size()); }
  Buffer& operator+=(std::string_view s) {
    append(s);
    return *this;
  }
  Buffer& operator+=(char c) {
    if (size_ == cap_) grow(1);
    data_[size_++] = c;
    return *this;
  }
  void reserve(std::size_t n) {
    if (n > cap_) grow(n - size_);
  }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  /// Drops the bytes from `n` on. REQUIRES: n <= size().
  void truncate(std::size_t n) { size_ = n; }
  std::string_view view() const { return {data_.get(), size_}; }
  std::string str() const { return std::string(view()); }

 private:
  void grow(std::size_t n) {
    const std::size_t cap = std::max({cap_ * 2, size_ + n, std::size_t{64}});
    std::unique_ptr<char[]> data(new char[cap]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    cap_ = cap;
  }
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
};

// The output buffer of the writers, kept from call to call on the thread so
// that long texts do not allocate and free large blocks on every call; a
// nested use gets a fresh one. A buffer that grew very large is let go.
class Scratch {
 public:
  Scratch() : own_(!inUse_) {
    if (own_) inUse_ = true;
    out().clear();
  }
  ~Scratch() {
    if (!own_) return;
    inUse_ = false;
    if (kept_.capacity() > kKeep) kept_ = Buffer();
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  Buffer& out() { return own_ ? kept_ : fresh_; }

 private:
  static constexpr std::size_t kKeep = std::size_t{4} << 20;
  static inline thread_local bool inUse_ = false;
  static inline thread_local Buffer kept_;
  bool own_;
  Buffer fresh_;
};

}  // namespace quorin::gameui::text
