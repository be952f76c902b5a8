#pragma once
// The platform services as one bundle: files, local storage, local time,
// random numbers, the visible screen and the two log sinks. The engine
// context owns one; the host may replace any service.
//
//   quorin::engine::platform::PlatformOptions options;
//   options.zone = "Europe/Berlin";
//   quorin::engine::platform::Platform p(options);
//   p.trace().write("hello");
//   p.setStorage(std::make_unique<MyStorage>());  // a host's own store

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include <quorin/engine/platform/file_service.hpp>
#include <quorin/engine/platform/local_storage.hpp>
#include <quorin/engine/platform/local_time.hpp>
#include <quorin/engine/platform/log_sink.hpp>
#include <quorin/engine/platform/random.hpp>
#include <quorin/engine/platform/screen.hpp>

namespace quorin::engine::platform {

/// How the default services are set up.
struct PlatformOptions {
  std::string storageFile;       ///< the local-storage database; "" keeps it in memory
  std::string zone = "UTC";      ///< the IANA time zone
  std::uint64_t seed = 0;        ///< the random source's seed
  std::ostream* echo = nullptr;  ///< where both logs also write, when set
};

class Platform {
 public:
  /// The default services, set up by `options`. Throws quorin::Error for a
  /// storage file that does not open or an unknown zone.
  explicit Platform(const PlatformOptions& options = {});

  FileService& files() const { return *files_; }
  LocalStorage& storage() const { return *storage_; }
  LocalTime& time() const { return *time_; }
  RandomSource& random() const { return *random_; }
  Screen& screen() const { return *screen_; }
  /// The sink of the app's `trace`.
  LogSink& trace() const { return *trace_; }
  /// The debug console.
  LogSink& console() const { return *console_; }

  // Replacements by the host; each takes ownership. REQUIRES: not null.
  void setFiles(std::unique_ptr<FileService> s);
  void setStorage(std::unique_ptr<LocalStorage> s);
  void setTime(std::unique_ptr<LocalTime> s);
  void setRandom(std::unique_ptr<RandomSource> s);
  void setScreen(std::unique_ptr<Screen> s);
  void setTrace(std::unique_ptr<LogSink> s);
  void setConsole(std::unique_ptr<LogSink> s);

  /// The default services, or null once the host replaced them.
  DefaultFileService* defaultFiles() const {
    return dynamic_cast<DefaultFileService*>(files_.get());
  }
  IcuLocalTime* defaultTime() const { return dynamic_cast<IcuLocalTime*>(time_.get()); }
  DefaultScreen* defaultScreen() const { return dynamic_cast<DefaultScreen*>(screen_.get()); }
  CapturingLog* traceLog() const { return dynamic_cast<CapturingLog*>(trace_.get()); }
  CapturingLog* consoleLog() const { return dynamic_cast<CapturingLog*>(console_.get()); }

 private:
  std::unique_ptr<FileService> files_;
  std::unique_ptr<LocalStorage> storage_;
  std::unique_ptr<LocalTime> time_;
  std::unique_ptr<RandomSource> random_;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<LogSink> trace_;
  std::unique_ptr<LogSink> console_;
};

}  // namespace quorin::engine::platform
