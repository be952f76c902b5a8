// Turns the usage snippets of one public header, or the ```cpp blocks of a
// Markdown file, into a GoogleTest source with one test per snippet.
//
//   extract_snippets header <file> <include-name> <test-prefix> <out.cpp>
//   extract_snippets markdown <file> <test-prefix> <out.cpp>
//
// A header snippet is a line "// Example:" followed by consecutive lines that
// are exactly "//" or start with "//   "; without that prefix they are the
// statements of a function body. Leading #include lines of a snippet are
// hoisted to the top of the file. A header's snippets run in a file that
// includes the header and has `using namespace quorin;`; a Markdown block
// runs as it is written. #line directives point errors at the source file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Snippet {
  std::size_t line = 0;               // of the first body line
  std::vector<std::string> includes;  // hoisted
  std::vector<std::string> body;      // from `line` on, one per source line
};

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool isInclude(std::string_view s) { return trimLeft(s).starts_with("#include"); }

// Moves the snippet's leading #include lines (and blank lines among them)
// out of its body.
void hoist(Snippet& s) {
  std::size_t i = 0;
  while (i < s.body.size() && (isInclude(s.body[i]) || trimRight(s.body[i]).empty())) {
    if (isInclude(s.body[i])) s.includes.push_back(std::string(trimLeft(s.body[i])));
    ++i;
  }
  s.body.erase(s.body.begin(), s.body.begin() + static_cast<std::ptrdiff_t>(i));
  s.line += i;
}

std::vector<Snippet> headerSnippets(const std::string& path) {
  const auto lines = readLines(path);
  std::vector<Snippet> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (trimRight(trimLeft(lines[i])) != "// Example:") continue;
    Snippet s;
    s.line = i + 2;
    std::size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      const std::string_view l = trimLeft(lines[j]);
      if (trimRight(l) == "//")
        s.body.emplace_back();
      else if (l.starts_with("//   "))
        s.body.emplace_back(l.substr(5));
      else
        break;
    }
    hoist(s);
    bool empty = true;
    for (const auto& b : s.body) empty = empty && trimRight(b).empty();
    if (empty)
      throw std::runtime_error(
          path + ":" + std::to_string(i + 1) +
          ": \"// Example:\" is not followed by snippet lines (\"//   code\")");
    out.push_back(std::move(s));
    i = j - 1;
  }
  return out;
}

std::vector<Snippet> markdownSnippets(const std::string& path) {
  const auto lines = readLines(path);
  std::vector<Snippet> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (trimRight(lines[i]) != "```cpp") continue;
    Snippet s;
    s.line = i + 2;
    std::size_t j = i + 1;
    for (; j < lines.size() && trimRight(lines[j]) != "```"; ++j) s.body.push_back(lines[j]);
    if (j == lines.size())
      throw std::runtime_error(path + ":" + std::to_string(i + 1) + ": unterminated ```cpp block");
    hoist(s);
    out.push_back(std::move(s));
    i = j;
  }
  return out;
}

std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

void write(const std::string& outPath, const std::string& source, const std::string& header,
           const std::string& prefix, const std::vector<Snippet>& snippets) {
  std::ostringstream o;
  o << "// Generated from " << source << " by extract_snippets; do not edit.\n";
  if (!header.empty()) o << "#include <" << header << ">\n";
  for (const auto& s : snippets)
    for (const auto& inc : s.includes) o << inc << "\n";
  o << "#include <gtest/gtest.h>\n";
  if (!header.empty()) o << "using namespace quorin;\n";
  for (std::size_t n = 0; n < snippets.size(); ++n) {
    const Snippet& s = snippets[n];
    o << "TEST(Snippet, " << prefix << "_" << s.line << ") {\n";
    o << "#line " << s.line << " " << quoted(source) << "\n";
    for (const auto& b : s.body) o << b << "\n";
    o << "}\n";
  }
  const std::string text = o.str();
  std::ofstream f(outPath);
  f << text;
  if (!f) throw std::runtime_error("cannot write " + outPath);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 5 && a[0] == "header") {
      write(a[4], a[1], a[2], a[3], headerSnippets(a[1]));
    } else if (a.size() == 4 && a[0] == "markdown") {
      write(a[3], a[1], "", a[2], markdownSnippets(a[1]));
    } else {
      std::cerr
          << "usage: extract_snippets header FILE INCLUDE PREFIX OUT | markdown FILE PREFIX OUT\n";
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << "extract_snippets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
