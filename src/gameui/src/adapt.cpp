/*
 * Shared argument handling for the script helpers: it words the error for a bad argument, reads
 * numbers leniently, and merges several helper lists into one table. The two reading functions
 * serve the adapters, which turn script values into C++ arguments.
 */
#include <quorin/gameui/adapt.hpp>

#include <cmath>
#include <cstdlib>
#include <string>

#include <quorin/error.hpp>

namespace quorin::gameui::adapt_detail {

namespace {

std::string describe(const Value& v) {
  if (auto o = v.asObject()) return std::string(o->typeName());
  return std::string(zero::formName(v.form()));
}

}  // namespace

void badArgument(std::string_view helper, std::size_t index, std::string_view wanted,
                 const Value& got) {
  throw Error("UICommon." + std::string(helper) + ": argument " + std::to_string(index) +
              " must be " + std::string(wanted) + ", not " + describe(got));
}

// A number passes through unchecked, even NaN, while a text must be one finite number from end to
// end: " 12 " gives 12, but "12px", "1e999" and blank text give nothing.
std::optional<double> numberOf(const Value& v) {
  if (auto d = v.asNumber()) return d;
  if (auto t = v.asText()) {
    std::string s(*t);
    // Surrounding spaces are allowed, as a script's text-to-number reading allows them.
    const auto first = s.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return std::nullopt;
    const auto last = s.find_last_not_of(" \t\n\r\f\v");
    s = s.substr(first, last - first + 1);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (end == s.c_str() + s.size() && std::isfinite(d)) return d;
  }
  return std::nullopt;
}

}  // namespace quorin::gameui::adapt_detail

namespace quorin::gameui {

std::vector<HelperDef> helperGroup(std::string_view header,
                                   std::initializer_list<HelperEntries> entries) {
  std::vector<HelperDef> out;
  for (const HelperEntries& e : entries)
    for (HelperDef d : e.defs()) {
      // The loop variable is a copy, so stamping the header leaves the source entry untouched.
      d.header = header;
      out.push_back(d);
    }
  return out;
}

}  // namespace quorin::gameui
