/*
 * Builds the default set of platform services and lets each be swapped through its setter. The
 * constructor fills every slot and the setters refuse null, so the slots start filled and a setter
 * cannot empty one.
 */
#include <quorin/engine/platform/platform.hpp>

#include <quorin/error.hpp>

namespace quorin::engine::platform {

namespace {

// Checks before it moves, so a refused null leaves the old service in place. On success the old
// service is destroyed at once, and pointers to it dangle.
template <class T>
void replace(std::unique_ptr<T>& slot, std::unique_ptr<T> s, const char* what) {
  if (!s) throw Error(std::string("platform: the ") + what + " service must not be null");
  slot = std::move(s);
}

}  // namespace

// The trace and console logs are separate sinks built on the same echo, so their lines mix there
// in the order written.
Platform::Platform(const PlatformOptions& o)
    : files_(std::make_unique<DefaultFileService>()),
      storage_(o.storageFile.empty() ? std::make_unique<SqliteLocalStorage>()
                                     : std::make_unique<SqliteLocalStorage>(o.storageFile)),
      time_(std::make_unique<IcuLocalTime>(o.zone)),
      random_(std::make_unique<DefaultRandom>(o.seed)),
      screen_(std::make_unique<DefaultScreen>()),
      trace_(std::make_unique<CapturingLog>(o.echo)),
      console_(std::make_unique<CapturingLog>(o.echo)) {}

void Platform::setFiles(std::unique_ptr<FileService> s) { replace(files_, std::move(s), "file"); }
void Platform::setStorage(std::unique_ptr<LocalStorage> s) {
  replace(storage_, std::move(s), "local storage");
}
void Platform::setTime(std::unique_ptr<LocalTime> s) { replace(time_, std::move(s), "local time"); }
void Platform::setRandom(std::unique_ptr<RandomSource> s) {
  replace(random_, std::move(s), "random");
}
void Platform::setScreen(std::unique_ptr<Screen> s) { replace(screen_, std::move(s), "screen"); }
void Platform::setTrace(std::unique_ptr<LogSink> s) { replace(trace_, std::move(s), "trace log"); }
void Platform::setConsole(std::unique_ptr<LogSink> s) {
  replace(console_, std::move(s), "console log");
}

}  // namespace quorin::engine::platform
