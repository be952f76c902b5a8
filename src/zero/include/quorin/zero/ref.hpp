#pragma once
// Intrusive reference counting for records and arrays.
//
// Everything runs on one thread, so the count is a plain integer: a Ref must
// not be shared between threads without outside locking.

#include <cstdint>
#include <utility>

namespace quorin::zero {

/// Base of every reference-counted value object.
class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  std::uint32_t refCount() const { return refs_; }

 protected:
  ~RefCounted() = default;

 private:
  template <class T>
  friend class Ref;
  mutable std::uint32_t refs_ = 0;
};

/// Owning pointer to a reference-counted object. The object is destroyed
/// (through T::destroy) when the last Ref to it goes.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(T* p) : p_(p) { retain(); }
  Ref(const Ref& o) : p_(o.p_) { retain(); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~Ref() { release(); }

  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const { return p_; }
  /// Gives up ownership without releasing; the caller now holds the reference.
  T* detach() { return std::exchange(p_, nullptr); }
  /// Reference-count operations on a raw pointer held as an owned reference.
  static void retain(T* p) { ++p->refs_; }
  static void releaseRaw(T* p) {
    if (--p->refs_ == 0) T::destroy(p);
  }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }

 private:
  void retain() {
    if (p_) ++p_->refs_;
  }
  void release() {
    if (p_ && --p_->refs_ == 0) T::destroy(p_);
  }
  T* p_ = nullptr;
};

}  // namespace quorin::zero
