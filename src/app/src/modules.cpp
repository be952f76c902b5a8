#include <quorin/app/modules.hpp>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <quorin/error.hpp>

namespace quorin::app {

namespace {

// A call of the registry under way, for the length of the call.
class Call {
 public:
  explicit Call(std::atomic<std::size_t>& calls) : calls_(calls) { ++calls_; }
  ~Call() { --calls_; }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

 private:
  std::atomic<std::size_t>& calls_;
};

}  // namespace

ModuleRegistry::~ModuleRegistry() {
  if (calls_.load() > 0) {
    // The call under way writes the registry's record when its source returns.
    std::fputs(
        "quorin::app::ModuleRegistry: let go of during one of its own calls; a registry must "
        "not be let go of while its layout source runs from hasLayout or createLayout\n",
        stderr);
    std::abort();
  }
}

bool ModuleRegistry::scriptExists(std::string_view path, ScriptForm form) const {
  auto it = scripts_.find(path);
  if (it == scripts_.end()) return false;
  return form == ScriptForm::Source ? it->second.first : it->second.second;
}

void ModuleRegistry::setScript(std::string path, bool source, bool compiled) {
  scripts_[std::move(path)] = {source, compiled};
}

void ModuleRegistry::setLayoutSource(std::shared_ptr<const LayoutSource> source) {
  const auto old = std::exchange(source_, std::move(source));
}

bool ModuleRegistry::hasLayout(std::string_view module) const {
  if (standIns_.count(modulePath(module))) return true;
  const Call call(calls_);
  // `has` may make layouts (growing made(), where the name may live) or
  // replace the source: the name is copied and the source held.
  const std::string name(module);
  const auto source = source_;
  return source && source->has(name);
}

std::shared_ptr<LayoutHandle> ModuleRegistry::createLayout(std::string_view module) {
  // The source may make layouts here too (growing made(), where the caller's
  // name may live) or replace itself: the name is copied and the source held.
  const Call call(calls_);
  const std::string name(module);
  const std::string canon = modulePath(name);
  const auto source = source_;
  std::shared_ptr<LayoutHandle> made;
  const bool held = source && source->has(name);
  if (standIns_.count(canon) || (!held && standInsForMissing_)) {
    const std::size_t slash = canon.rfind('/');
    auto root = engine::Node::create();
    root->setName(canon.substr(slash + 1));
    auto box = engine::Node::create();
    box->setName("box");
    auto box1 = engine::Node::create();
    box1->setName("box1");
    box->addChild(box1);
    root->addChild(box);
    made = std::make_shared<LayoutHandle>(name, root);
  } else if (held) {
    made = source->create(name, context_);
    if (!made) throw Error("layout module \"" + name + "\": its layout source made no instance");
  } else {
    throw Error("layout module \"" + name + "\" does not exist");
  }
  made_.push_back(name);
  if (recordHandles_) handles_.push_back(made);
  return made;
}

}  // namespace quorin::app
