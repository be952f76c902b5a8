#pragma once
// Runs quorin ui lines through the stream runner in a child process under a
// cap on its address space, and makes big lines as text.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <quorin/gameui/helper_table.hpp>
#include <quorin/tools/ui_calls.hpp>
#include <quorin/zero/json_parse.hpp>

#include "../support/sanitizer.hpp"

namespace quorin::tools::capped {

using Json = nlohmann::ordered_json;

constexpr long kMiB = 1 << 20;
// The address sanitizer maps its shadow memory up front, so its build runs
// the children uncapped and does not weigh their memory.
#ifdef QUORIN_ASAN
constexpr bool kCapped = false;
#else
constexpr bool kCapped = true;
#endif

struct ChildRun {
  std::vector<Json> lines;
  long maxRssMiB = 0;
  std::string failure;  // how the child ended, when it did not exit with 0
};

// The current size of this process's address space.
inline long addressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// Runs `input` through the stream runner in a child whose address space may
// grow by `headroom` bytes at most (when kCapped).
inline ChildRun runCapped(const std::string& input, long headroom,
                          const gameui::HelperTable& table = *gameui::HelperTable::get()) {
  ChildRun run;
  std::FILE* file = std::tmpfile();
  if (!file) {
    run.failure = "no temporary file";
    return run;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (kCapped) {
      const auto bytes = static_cast<rlim_t>(addressSpaceBytes() + headroom);
      const rlimit cap{bytes, bytes};
      setrlimit(RLIMIT_AS, &cap);
    }
    alarm(600);  // a guard against a hang, not a measure of speed
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = runUiStream({}, in, out, err, table);
    const std::string text = out.str();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    _exit(code);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.maxRssMiB = usage.ru_maxrss / 1024;
  if (WIFSIGNALED(status))
    run.failure = "killed by signal " + std::to_string(WTERMSIG(status));
  else if (WEXITSTATUS(status) != 0)
    run.failure = "exit status " + std::to_string(WEXITSTATUS(status));
  std::rewind(file);
  std::string line;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    run.lines.push_back(zero::parseJson(line));
    line.clear();
  }
  std::fclose(file);
  return run;
}

inline std::string dump(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Lines are made as text: a document that keeps key order looks up each key
// as it inserts it, which is too slow for lines of these sizes.
inline std::string quoted(const std::string& s) { return dump(Json(s)); }

// "{<member 0>,<member 1>,...}" or "[...]" of n members made by `each`.
inline std::string many(char open, int n, const std::function<std::string(int)>& each) {
  std::string s(1, open);
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + each(i);
  return s + (open == '{' ? '}' : ']');
}
// A call of getIconUrl with this env and these arguments.
inline std::string call(const std::string& env, const std::string& args = "[1]") {
  return R"({"fn": "getIconUrl", "args": )" + args + R"(, "env": )" + env + "}";
}

// A test name of a shape's words: "a chain of 257 nodes" is AChainOf257Nodes.
inline std::string testName(std::string_view words) {
  std::string name;
  bool upper = true;
  for (const char c : words) {
    if (c == '\'') continue;
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

}  // namespace quorin::tools::capped
