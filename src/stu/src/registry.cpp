/*
 * Keeps one process-wide map of layout modules, filled with the embedded layouts on first use and
 * extended by registerModule, and hands out their descriptions. Names are brought to one canonical
 * path before each lookup. Embedded text and host makers are turned into a description when first
 * asked for, while registered text is parsed at once. The mutex guards the map; each entry's once
 * flag guards its description.
 */
#include <quorin/stu/registry.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <quorin/embedded.hpp>
#include <quorin/error.hpp>

namespace quorin::embedded {
// Entries keep views of the contents listed here, so the contents must live as long as the
// registry does.
std::span<const EmbeddedFile> layouts();
}

namespace quorin::stu {

namespace {

// An entry must stay where it was allocated: text may view ownText in the same object, and a
// once_flag can be neither copied nor moved. The map therefore holds it by pointer.
struct Entry {
  std::string path;  // "stu/chat/library"
  std::string file;
  std::string_view text;  // embedded text, or ownText
  std::string ownText;
  bool embedded = false;
  DescriptionMaker make;
  std::once_flag ready;
  std::optional<LayoutDesc> desc;
};

// Every module by path. Entries never move or go away, so the descriptions
// handed out stay valid.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries;

  Registry() {
    for (const embedded::EmbeddedFile& f : embedded::layouts()) {
      std::string_view p = f.path;
      // The suffix is five characters long: "stu/chat/library.json" is stored under
      // "stu/chat/library".
      if (p.ends_with(".json")) p.remove_suffix(5);
      auto e = std::make_unique<Entry>();
      e->path = std::string(p);
      e->file = std::string(f.path);
      e->text = f.content;
      e->embedded = true;
      entries.emplace(e->path, std::move(e));
    }
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

Entry* findEntry(std::string_view name) {
  const std::string path = modulePath(name);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.entries.find(path);
  return it == r.entries.end() ? nullptr : it->second.get();
}

Entry& needEntry(std::string_view name) {
  Entry* e = findEntry(name);
  if (!e) throw Error("layout module '" + std::string(name) + "' is not registered");
  return *e;
}

void checkModule(const LayoutDesc& d, const Entry& e) {
  if (d.module != e.path)
    throw Error(e.file + ": top level: 'module' is \"" + d.module + "\" but the module is " +
                e.path);
}

// The canonical path of a name that may be registered: "stu/" and one or
// more parts of letters, digits, '_' and '-'.
std::string registrablePath(std::string_view name) {
  const std::string path = modulePath(name);
  // The first four characters are the "stu/" that modulePath ensures. Each slash must close a part
  // that is not empty, and the test after the loop covers the last part: "chat.library" passes,
  // while "chat//library" and "chat/" are refused.
  bool ok = path.size() > 4;
  std::size_t partLength = 0;
  for (std::size_t i = 4; ok && i < path.size(); ++i) {
    const char c = path[i];
    if (c == '/') {
      ok = partLength > 0;
      partLength = 0;
    } else {
      ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
      ++partLength;
    }
  }
  if (!ok || partLength == 0)
    throw Error("layout module name '" + std::string(name) +
                "' is no module path below stu/ (parts of letters, digits, '_' and '-')");
  return path;
}

// The search and the insertion share one lock, so of two threads adding the same path one gets the
// error. Nothing is ever replaced, embedded modules included.
void add(std::unique_ptr<Entry> e) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.entries.find(e->path);
  if (it != r.entries.end())
    throw Error("layout module " + e->path + " is " +
                (it->second->embedded ? "one of the embedded modules" : "registered already"));
  const std::string path = e->path;
  r.entries.emplace(path, std::move(e));
}

}  // namespace

// "chat.library", "stu.chat.library" and "stu/chat/library" all become "stu/chat/library".
std::string modulePath(std::string_view name) {
  std::string p(name);
  std::replace(p.begin(), p.end(), '.', '/');
  if (p.starts_with("stu/")) return p;
  return "stu/" + p;
}

bool exists(std::string_view name) { return findEntry(name) != nullptr; }

std::vector<std::string> modules() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> out;
  for (const auto& [path, _] : r.entries) out.push_back(path);
  return out;  // sorted: the map's order
}

std::vector<std::string> embeddedModules() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> out;
  for (const auto& [path, e] : r.entries)
    if (e->embedded) out.push_back(path);
  return out;
}

const LayoutDesc& description(std::string_view name) {
  Entry& e = needEntry(name);
  // Runs outside the registry's mutex, so a maker may look up other modules, but not ask for its
  // own description, which would wait on itself. If parsing or the check throws, the flag stays
  // unset and the next call tries again.
  std::call_once(e.ready, [&] {
    LayoutDesc d = e.make ? e.make() : parseLayout(e.text, e.file);
    checkModule(d, e);
    e.desc = std::move(d);
  });
  return *e.desc;
}

std::string_view sourceFile(std::string_view name) { return needEntry(name).file; }
// Empty for a module that a maker describes.
std::string_view sourceText(std::string_view name) { return needEntry(name).text; }

LayoutResult create(std::string_view name, const CallbackProvider& provider,
                    engine::Context* context) {
  return build(description(name), provider, context);
}

void registerModule(std::string_view name, std::string text, std::string source) {
  auto e = std::make_unique<Entry>();
  e->path = registrablePath(name);
  e->file = source.empty() ? e->path + ".json" : std::move(source);
  e->ownText = std::move(text);
  e->text = e->ownText;
  LayoutDesc d = parseLayout(e->text, e->file);
  checkModule(d, *e);
  e->desc = std::move(d);
  // Marks the description as made, so that description() does not parse again. This comes before
  // add, after which other threads can find the entry.
  std::call_once(e->ready, [] {});
  add(std::move(e));
}

// The maker is only stored here; its errors, and a description with the wrong module name, show at
// the first call of description().
void registerModule(std::string_view name, DescriptionMaker make) {
  if (!make) throw Error("layout module '" + std::string(name) + "': no description maker");
  auto e = std::make_unique<Entry>();
  e->path = registrablePath(name);
  e->file = e->path + " (made by the host)";
  e->make = std::move(make);
  add(std::move(e));
}

}  // namespace quorin::stu
