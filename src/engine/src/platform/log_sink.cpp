/*
 * Stores each written line and also prints it to the echo stream when one is set.
 */
#include <quorin/engine/platform/log_sink.hpp>

namespace quorin::engine::platform {

void CapturingLog::write(std::string_view line) {
  lines_.emplace_back(line);
  if (echo_) *echo_ << line << '\n';
}

}  // namespace quorin::engine::platform
