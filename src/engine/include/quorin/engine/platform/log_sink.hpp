#pragma once
// Log sinks: where `trace` and the debug console write their lines.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::engine::platform {

/// The interface the helpers use; the host may supply its own.
class LogSink {
 public:
  virtual ~LogSink() = default;
  /// Writes one line (without its line end).
  virtual void write(std::string_view line) = 0;
};

/// The default: keeps every line in order, and echoes each to a stream when
/// one is given. The stream must outlive the sink.
class CapturingLog final : public LogSink {
 public:
  explicit CapturingLog(std::ostream* echo = nullptr) : echo_(echo) {}
  void write(std::string_view line) override;
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  void setEcho(std::ostream* echo) { echo_ = echo; }

 private:
  std::vector<std::string> lines_;
  std::ostream* echo_;
};

}  // namespace quorin::engine::platform
