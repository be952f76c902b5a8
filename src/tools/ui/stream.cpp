// quorin ui: the calls of a stream of JSON lines, one output line each.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include <quorin/gameui/helper_table.hpp>
#include <quorin/tools/ui_calls.hpp>

#include "commands.hpp"
#include "output.hpp"

namespace quorin::tools {

namespace {

// Whether a line holds nothing but spaces, tabs and carriage returns.
bool isBlank(std::string_view s) { return s.find_first_not_of(" \t\r") == s.npos; }

// Lines of a source of bytes, each at most kMaxUiLineBytes long, the CR of a
// CR LF ending aside; a longer line is read past without being kept.
class LineReader {
 public:
  // Reads up to n bytes: how many, 0 at the end of input, -1 on a read error.
  using Source = std::function<std::ptrdiff_t(char*, std::size_t)>;
  enum class Got { Line, TooLong, End, Failed };

  explicit LineReader(Source source) : source_(std::move(source)), buffer_(std::size_t{1} << 16) {}

  // The next line, without its newline (a CR before it stays). A too long
  // line that is blank comes as an empty Line. A line cut short by a read
  // error is dropped.
  Got next(std::string& line) {
    line.clear();
    bool started = false, tooLong = false, blank = true;
    for (;;) {
      if (pos_ == end_) {
        if (!done_) {
          const std::ptrdiff_t n = source_(buffer_.data(), buffer_.size());
          if (n > 0) {
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
            continue;
          }
          done_ = true;
          failed_ = n < 0;
        }
        if (failed_) return Got::Failed;
        if (!started) return Got::End;
        // A CR past the bound is no CR LF ending when no newline follows.
        if (!tooLong && line.size() > kMaxUiLineBytes) {
          tooLong = true;
          blank = isBlank(line);
        }
        return tooLong && !blank ? Got::TooLong : Got::Line;
      }
      started = true;
      const char* from = buffer_.data() + pos_;
      const std::size_t left = end_ - pos_;
      const char* nl = static_cast<const char*>(std::memchr(from, '\n', left));
      const std::size_t len = nl ? static_cast<std::size_t>(nl - from) : left;
      pos_ += len + (nl ? 1 : 0);
      const std::string_view part(from, len);
      // One byte past the bound is kept while it may be the CR of a CR LF
      // ending: when it is a CR and nothing but the newline follows it.
      const std::size_t total = line.size() + len;
      const char last = len > 0 ? part.back() : line.empty() ? '\0' : line.back();
      if (!tooLong && total > kMaxUiLineBytes && (total > kMaxUiLineBytes + 1 || last != '\r')) {
        tooLong = true;
        blank = isBlank(line);
        std::string().swap(line);
      }
      if (tooLong)
        blank = blank && isBlank(part);
      else
        line.append(part);
      if (nl) return tooLong && !blank ? Got::TooLong : Got::Line;
    }
  }

 private:
  Source source_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  bool done_ = false, failed_ = false;
};

// Memory held while the calls run, given back when an allocation fails so
// that the call can unwind (destructors that allocate included) and answer
// with an error line. It is held in the allocator's own heap, in blocks
// below its threshold for mappings of their own, so that what a call let go
// of serves to take it again. The new-handler is process-wide by nature:
// the reserve installs its own for the run and puts the previous one back.
class MemoryReserve {
 public:
  MemoryReserve() : previous_(std::set_new_handler(&MemoryReserve::onFailure)) {
    blocks_.reserve(kBlocks);
    current_ = this;
    renew();
  }
  ~MemoryReserve() {
    std::set_new_handler(previous_);
    current_ = nullptr;
    release();
  }
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

  // Takes the reserve again after a call that used it; what cannot be had
  // is left out, and the next call runs with less.
  void renew() {
    while (blocks_.size() < kBlocks) {
      void* p = std::malloc(kBlockBytes);
      if (!p) return;
      blocks_.push_back(p);
    }
  }

 private:
  static constexpr std::size_t kBlocks = 512, kBlockBytes = std::size_t{64} << 10;  // 32 MiB

  void release() {
    for (void* p : blocks_) std::free(p);
    blocks_.clear();
  }

  // Gives the reserve back; while an exception unwinds, the allocation is
  // tried again (throwing there would end the process), otherwise it fails,
  // so that the reserve is free for the unwinding. A destructor that runs
  // outside an unwinding may not throw either: what a line lets go of then
  // allocates nothing (its document goes through zero::releaseJson).
  static void onFailure() {
    MemoryReserve* r = current_;
    const bool had = r && !r->blocks_.empty();
    if (r) r->release();
    if (had && std::uncaught_exceptions() > 0) return;
    throw std::bad_alloc();
  }

  static inline MemoryReserve* current_ = nullptr;
  std::new_handler previous_;
  std::vector<void*> blocks_;
};

constexpr const char* kUsage = "usage: quorin ui [--list [--names]] < calls.jsonl\n";

// Runs the calls of `lines`; `readError` names a read error.
int runLines(LineReader& lines, std::ostream& out, std::ostream& err,
             const gameui::HelperTable& table, const std::function<std::string()>& readError) {
  MemoryReserve reserve;
  std::string line;
  for (;;) {
    std::string o;
    switch (lines.next(line)) {
      case LineReader::Got::End:
        return 0;
      case LineReader::Got::Failed:
        err << "quorin ui: standard input could not be read" << readError() << "\n";
        return 1;
      case LineReader::Got::TooLong:
        o = ui::errorLine("the line is longer than " + std::to_string(kMaxUiLineBytes) +
                          " bytes, the most a line may hold");
        break;
      case LineReader::Got::Line:
        if (isBlank(line)) continue;
        o = runUiLine(line, table);
        break;
    }
    out << o << "\n";
    o = std::string();
    // A write that fails ends the run: no call runs for output that is lost.
    if (!out.flush()) return 1;
    reserve.renew();
  }
}

// Handles the options: true, with `code` set, when the run ends with them.
bool options(Args args, std::ostream& out, std::ostream& err, const gameui::HelperTable& table,
             int& code) {
  bool list = false, names = false;
  for (const std::string& a : args) {
    if (a == "--list") {
      list = true;
    } else if (a == "--names") {
      names = true;
    } else {
      code = usageMistake(err, "ui", strayArgument(a), kUsage);
      return true;
    }
  }
  if (names && !list) {
    code = usageMistake(err, "ui", "--names goes with --list", kUsage);
    return true;
  }
  if (list) {
    for (const auto& d : table.entries())
      out << (names ? std::string(d.name) : gameui::describe(d)) << "\n";
    code = 0;
    return true;
  }
  return false;
}

}  // namespace

int runUiStream(Args args, std::istream& in, std::ostream& out, std::ostream& err) {
  return runUiStream(args, in, out, err, *gameui::HelperTable::get());
}

int runUiStream(Args args, std::istream& in, std::ostream& out, std::ostream& err,
                const gameui::HelperTable& table) {
  int code = 0;
  if (options(args, out, err, table, code)) return code;
  LineReader lines([&in](char* to, std::size_t n) -> std::ptrdiff_t {
    // What the buffer holds first, so that a read error past it loses none of it.
    const std::streamsize held = in.rdbuf() ? in.rdbuf()->in_avail() : 0;
    const auto want = static_cast<std::streamsize>(n);
    in.read(to, held > 0 ? std::min(held, want) : want);
    if (in.gcount() > 0) return in.gcount();
    return in.bad() ? -1 : 0;
  });
  return runLines(lines, out, err, table, [] { return std::string(); });
}

int runUiFile(Args args, int fd, std::ostream& out, std::ostream& err) {
  const gameui::HelperTable& table = *gameui::HelperTable::get();
  int code = 0;
  if (options(args, out, err, table, code)) return code;
  int error = 0;
  LineReader lines([fd, &error](char* to, std::size_t n) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t got = ::read(fd, to, n);
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A descriptor opened non-blocking: wait until it has more.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      }
      error = errno;
      return -1;
    }
  });
  return runLines(lines, out, err, table,
                  [&error] { return std::string(": ") + std::strerror(error); });
}

int runUi(Args args, std::ostream& out, std::ostream& err) { return runUiFile(args, 0, out, err); }

}  // namespace quorin::tools
