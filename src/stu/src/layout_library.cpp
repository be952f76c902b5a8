#include <quorin/stu/layout_library.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include <quorin/embedded.hpp>
#include <quorin/error.hpp>
#include <quorin/quote_text.hpp>

namespace quorin::embedded {
std::span<const EmbeddedFile> layouts();
}

namespace quorin::stu {

struct LayoutLibrary::Entry {
  std::string path;  // "stu/chat/library"
  std::string file;
  std::string_view text;  // embedded text, or ownText
  std::string ownText;
  bool embedded = false;
  DescriptionMaker make;
  std::optional<LayoutDesc> desc;
  std::atomic<bool> made = false;  // desc is set for good
  bool making = false;             // a thread is making desc (under State::mutex)
};

// Every module by path. Entries never move or go away, so the descriptions
// handed out stay valid while the library lives.
struct LayoutLibrary::State {
  mutable std::mutex mutex;
  std::atomic<std::size_t> builds{0};    // of create(), under way
  std::condition_variable madeOrFailed;  // an entry stopped being made
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries;
};

namespace {

std::string_view withoutJson(std::string_view path) {
  if (path.ends_with(".json")) path.remove_suffix(5);
  return path;
}

// Edits (insert, delete, replace) that turn one text into the other, or
// limit + 1 once every way needs more.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t least = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      least = std::min(least, row[j]);
    }
    if (least > limit) return limit + 1;  // no later row is below its least
  }
  return std::min(row[b.size()], limit + 1);
}

// The bytes of a name and of a path that spelling suggestions compare.
constexpr std::size_t kComparedBytes = 128;

// The entries (Entry*) the calling thread is making, outermost first.
thread_local std::vector<const void*> makingHere;

void checkModule(const LayoutDesc& d, std::string_view path, std::string_view file) {
  if (d.module != path)
    throw Error(std::string(file) + ": top level: 'module' is \"" + d.module +
                "\" but the module is " + std::string(path));
}

// The canonical path of a name that may be registered: "stu/" and one or
// more parts of letters, digits, '_' and '-'.
std::string registrablePath(std::string_view name) {
  const std::string path = modulePath(name);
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
    throw Error("layout module name " + quoteText(name) +
                " is no module path below stu/ (parts of letters, digits, '_' and '-')");
  return path;
}

}  // namespace

LayoutLibrary::LayoutLibrary() : state_(std::make_unique<State>()) {
  for (const embedded::EmbeddedFile& f : embedded::layouts()) {
    auto e = std::make_unique<Entry>();
    e->path = std::string(withoutJson(f.path));
    e->file = std::string(f.path);
    e->text = f.content;
    e->embedded = true;
    state_->entries.emplace(e->path, std::move(e));
  }
}

namespace {

// A build reads the library's descriptions until it returns.
void refuseWhileBuilding(std::size_t builds) {
  if (builds > 0) {
    std::fputs(
        "quorin::stu::LayoutLibrary: let go of during one of its own builds; a layout library "
        "must not be let go of or assigned to while create() builds from it\n",
        stderr);
    std::abort();
  }
}

}  // namespace

LayoutLibrary::~LayoutLibrary() { refuseWhileBuilding(buildsUnderWay()); }
LayoutLibrary::LayoutLibrary(LayoutLibrary&&) noexcept = default;
LayoutLibrary& LayoutLibrary::operator=(LayoutLibrary&& other) noexcept {
  refuseWhileBuilding(buildsUnderWay());
  state_ = std::move(other.state_);
  return *this;
}

std::size_t LayoutLibrary::buildsUnderWay() const { return state_ ? state_->builds.load() : 0; }

bool LayoutLibrary::exists(std::string_view name) const {
  const std::string path = modulePath(name);
  std::lock_guard lock(state_->mutex);
  return state_->entries.count(path) > 0;
}

std::vector<std::string> LayoutLibrary::modules() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& [path, _] : state_->entries) out.push_back(path);
  return out;  // sorted: the map's order
}

std::vector<std::string> LayoutLibrary::embeddedModules() {
  std::vector<std::string> out;
  for (const embedded::EmbeddedFile& f : embedded::layouts()) out.emplace_back(withoutJson(f.path));
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> LayoutLibrary::nearest(std::string_view name, std::size_t count) const {
  const std::string path = modulePath(name);
  const std::string_view compared = std::string_view(path).substr(0, kComparedBytes);
  // The nearest so far by (distance, path); paths come in order, so a later
  // one ranks only when it is nearer than the last kept.
  std::vector<std::pair<std::size_t, const std::string*>> best;
  std::lock_guard lock(state_->mutex);
  for (const auto& [m, _] : state_->entries) {
    const bool full = best.size() == count;
    if (full && (count == 0 || best.back().first == 0)) break;
    const std::string_view other = std::string_view(m).substr(0, kComparedBytes);
    const std::size_t limit =
        full ? best.back().first - 1 : std::max(compared.size(), other.size());
    const std::size_t d = editDistance(compared, other, limit);
    if (d > limit) continue;
    const auto at =
        std::find_if(best.begin(), best.end(), [&](const auto& b) { return b.first > d; });
    best.emplace(at, d, &m);
    if (best.size() > count) best.pop_back();
  }
  std::vector<std::string> out;
  for (const auto& b : best) out.push_back(*b.second);
  return out;
}

LayoutLibrary::Entry& LayoutLibrary::need(std::string_view name) const {
  const std::string path = modulePath(name);
  {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->entries.find(path);
    if (it != state_->entries.end()) return *it->second;
  }
  std::string message = "layout module " + quoteText(name) + " is not registered";
  const std::vector<std::string> near = nearest(name);
  if (near.empty()) {
    message += "; the library holds no module";
  } else {
    message += "; nearest:";
    for (std::size_t i = 0; i < near.size(); ++i) message += (i ? ", " : " ") + near[i];
  }
  throw Error(message);
}

const LayoutDesc& LayoutLibrary::description(std::string_view name) const {
  Entry& e = need(name);
  if (!e.made.load(std::memory_order_acquire)) makeDescription(e);
  return *e.desc;
}

void LayoutLibrary::makeDescription(Entry& e) const {
  // A maker asking for its own module, directly or through other makers,
  // would wait for itself.
  if (const auto at = std::find(makingHere.begin(), makingHere.end(), &e); at != makingHere.end()) {
    std::string chain;
    for (auto it = at; it != makingHere.end(); ++it)
      chain += static_cast<const Entry*>(*it)->path + " -> ";
    throw Error("layout module " + e.path + " is asked for while it is being made: " + chain +
                e.path);
  }
  makingHere.push_back(&e);
  // On leaving, made or not, the entry is no longer being made here.
  struct Leave {
    State& state;
    Entry& e;
    bool making = false;
    ~Leave() {
      makingHere.pop_back();
      if (!making) return;
      {
        std::lock_guard lock(state.mutex);
        e.making = false;
      }
      state.madeOrFailed.notify_all();
    }
  } leave{*state_, e};
  {
    std::unique_lock lock(state_->mutex);
    // Another thread making it: wait until it is made, or left unmade.
    state_->madeOrFailed.wait(lock, [&] { return e.made || !e.making; });
    if (e.made) return;
    e.making = leave.making = true;
  }
  LayoutDesc d = e.make ? e.make() : parseLayout(e.text, e.file);
  checkModule(d, e.path, e.file);
  // A made description is checked by the reader's rules and planned, as a
  // read one is; one that breaks them is not kept.
  if (e.make) prepare(d);
  std::lock_guard lock(state_->mutex);
  e.desc = std::move(d);
  e.made.store(true, std::memory_order_release);
}

std::string_view LayoutLibrary::sourceFile(std::string_view name) const { return need(name).file; }
std::string_view LayoutLibrary::sourceText(std::string_view name) const { return need(name).text; }

void LayoutLibrary::registerModule(std::string_view name, std::string text, std::string source) {
  auto e = std::make_unique<Entry>();
  e->path = registrablePath(name);
  e->file = source.empty() ? e->path + ".json" : std::move(source);
  e->ownText = std::move(text);
  e->text = e->ownText;
  LayoutDesc d = parseLayout(e->text, e->file);
  checkModule(d, e->path, e->file);
  e->desc = std::move(d);
  e->made = true;
  add(std::move(e));
}

void LayoutLibrary::registerModule(std::string_view name, DescriptionMaker make) {
  if (!make) throw Error("layout module " + quoteText(name) + ": no description maker");
  auto e = std::make_unique<Entry>();
  e->path = registrablePath(name);
  e->file = e->path + " (made by the host)";
  e->make = std::move(make);
  add(std::move(e));
}

void LayoutLibrary::add(std::unique_ptr<Entry> e) {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->entries.find(e->path);
  if (it != state_->entries.end())
    throw Error("layout module " + e->path + " is " +
                (it->second->embedded ? "one of the embedded modules" : "registered already"));
  const std::string path = e->path;
  state_->entries.emplace(path, std::move(e));
}

LayoutResult create(const LayoutLibrary& library, std::string_view name,
                    const CallbackProvider& provider, engine::Context* context) {
  struct Building {
    std::atomic<std::size_t>& builds;
    explicit Building(std::atomic<std::size_t>& b) : builds(b) { ++builds; }
    ~Building() { --builds; }
  } const building(library.state_->builds);
  return build(library.description(name), provider, context);
}

}  // namespace quorin::stu
