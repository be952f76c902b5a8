// libFuzzer target: the input as the lines `quorin ui` reads. Every line
// that is not blank gets exactly one output line, a JSON object, and the run
// ends with status 0.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include <quorin/tools/ui_calls.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream in(input);
  std::ostringstream out, err;
  if (quorin::tools::runUiStream({}, in, out, err) != 0) std::abort();
  std::size_t lines = 0;
  std::istringstream each(input);
  for (std::string l; std::getline(each, l);)
    if (l.find_first_not_of(" \t\r") != std::string::npos) ++lines;
  std::istringstream written(out.str());
  std::size_t got = 0;
  for (std::string l; std::getline(written, l); ++got)
    if (!nlohmann::json::parse(l, nullptr, false).is_object()) std::abort();
  if (got != lines) std::abort();
  return 0;
}
