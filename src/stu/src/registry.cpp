#include <quorin/stu/registry.hpp>

#include <algorithm>
#include <mutex>
#include <optional>

#include <quorin/embedded.hpp>
#include <quorin/error.hpp>

namespace quorin::embedded {
std::span<const EmbeddedFile> layouts();
}

namespace quorin::stu {

namespace {

struct Entry {
  std::string path;  // "stu/chat/library"
  std::string_view file;
  std::string_view text;
  std::once_flag parsed;
  std::optional<LayoutDesc> desc;
};

// The embedded files, indexed by module path; parsed on first use.
std::vector<Entry>& entries() {
  static std::vector<Entry> all = [] {
    std::vector<Entry> out(embedded::layouts().size());
    std::size_t i = 0;
    for (const embedded::EmbeddedFile& f : embedded::layouts()) {
      std::string_view p = f.path;
      if (p.ends_with(".json")) p.remove_suffix(5);
      out[i].path = std::string(p);
      out[i].file = f.path;
      out[i].text = f.content;
      ++i;
    }
    return out;
  }();
  return all;
}

Entry* findEntry(std::string_view name) {
  const std::string path = modulePath(name);
  for (Entry& e : entries())
    if (e.path == path) return &e;
  return nullptr;
}

Entry& needEntry(std::string_view name) {
  Entry* e = findEntry(name);
  if (!e) throw Error("layout module '" + std::string(name) + "' is not registered");
  return *e;
}

}  // namespace

std::string modulePath(std::string_view name) {
  std::string p(name);
  std::replace(p.begin(), p.end(), '.', '/');
  if (p.starts_with("stu/")) return p;
  return "stu/" + p;
}

bool exists(std::string_view name) { return findEntry(name) != nullptr; }

std::vector<std::string> modules() {
  std::vector<std::string> out;
  for (const Entry& e : entries()) out.push_back(e.path);
  std::sort(out.begin(), out.end());
  return out;
}

const LayoutDesc& description(std::string_view name) {
  Entry& e = needEntry(name);
  std::call_once(e.parsed, [&] {
    LayoutDesc d = parseLayout(e.text, e.file);
    if (d.module != e.path)
      throw Error(std::string(e.file) + ": top level: 'module' is \"" + d.module +
                  "\" but the file lies at " + e.path);
    e.desc = std::move(d);
  });
  return *e.desc;
}

std::string_view sourceFile(std::string_view name) { return needEntry(name).file; }
std::string_view sourceText(std::string_view name) { return needEntry(name).text; }

LayoutResult create(std::string_view name, const CallbackProvider& provider,
                    engine::Context* context) {
  return build(description(name), provider, context);
}

}  // namespace quorin::stu
