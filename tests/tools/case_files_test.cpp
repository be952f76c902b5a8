// Every helper case file of tests/gameui/cases, its calls run through the
// `quorin ui` tool itself: each line answered, the tool ending with status 0.
// In the sanitizer build the tool's leak check runs at its exit, so a helper
// that leaves a loop of strong references fails here.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CaseFiles, EveryHelperCaseFileRunsThroughTheTool) {
#ifndef QUORIN_TOOL
  GTEST_SKIP() << "the tool is not built";
#else
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(QUORIN_SOURCE_DIR) / "tests/gameui/cases";
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".jsonl") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    // The calls alone: the tool refuses the keys that say what a case wants.
    const std::string in = ::testing::TempDir() + "case_calls.jsonl";
    std::size_t calls = 0;
    {
      std::ifstream cases(entry.path());
      std::ofstream out(in, std::ios::binary | std::ios::trunc);
      for (std::string line; std::getline(cases, line);) {
        if (line.empty() || line[0] == '#') continue;
        Json call = Json::parse(line);
        for (auto it = call.begin(); it != call.end();)
          it = it.key().starts_with("want") ? call.erase(it) : std::next(it);
        out << call.dump() << '\n';
        ++calls;
      }
    }
    ASSERT_GT(calls, 0u);
    const std::string out = ::testing::TempDir() + "case_answers.jsonl";
    const std::string err = ::testing::TempDir() + "case_errors.txt";
    const std::string command =
        "'" + std::string(QUORIN_TOOL) + "' ui < '" + in + "' > '" + out + "' 2> '" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "; stderr:\n"
        << readAll(err);
    std::istringstream answers(readAll(out));
    std::size_t lines = 0;
    for (std::string line; std::getline(answers, line);) {
      ++lines;
      EXPECT_TRUE(Json::parse(line).is_object()) << line;
    }
    EXPECT_EQ(lines, calls);
  }
  EXPECT_GT(files, 0u);
#endif
}

}  // namespace
