#include <quorin/app/modules.hpp>

#include <quorin/error.hpp>

namespace quorin::app {

bool ModuleRegistry::scriptExists(std::string_view path, ScriptForm form) const {
  auto it = scripts_.find(path);
  if (it == scripts_.end()) return false;
  return form == ScriptForm::Source ? it->second.first : it->second.second;
}

void ModuleRegistry::setScript(std::string path, bool source, bool compiled) {
  scripts_[std::move(path)] = {source, compiled};
}

bool ModuleRegistry::hasLayout(std::string_view module) const {
  return standIns_.count(modulePath(module)) || (source_ && source_->has(module));
}

std::shared_ptr<LayoutHandle> ModuleRegistry::createLayout(std::string_view module) {
  std::shared_ptr<LayoutHandle> made;
  const std::string canon = modulePath(module);
  const bool held = source_ && source_->has(module);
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
    made = std::make_shared<LayoutHandle>(std::string(module), root);
  } else if (held) {
    made = source_->create(module, context_);
  } else {
    throw Error("layout module \"" + std::string(module) + "\" does not exist");
  }
  made_.emplace_back(module);
  if (recordHandles_) handles_.push_back(made);
  return made;
}

}  // namespace quorin::app
