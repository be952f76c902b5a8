#include <quorin/app/framework.hpp>

#include <utility>

#include <quorin/app/app.hpp>

namespace quorin::app {

std::shared_ptr<View> PanelUI::create(std::string_view name) {
  auto view = std::make_shared<View>(std::string(name));  // `name` may live in viewsMade()
  current().viewsMade().push_back(view->name());
  return view;
}

ThingIcon::ThingIcon(zero::Value item) : item_(std::move(item)) { setName("ThingIcon"); }

ThingIcon::Ptr ThingIcon::create(zero::Value item) {
  return engine::makeNode<ThingIcon>(std::move(item));
}

engine::Node::Ptr ThingIcon::cloneSelf() const { return engine::makeNode<ThingIcon>(*this); }

void ThingIcon::pickShow(zero::Value target) {
  if (!target.isWeak())
    if (auto node = target.asObjectOf<engine::Node>()) target = zero::Value::weak(node);
  std::weak_ptr<std::vector<zero::Value>> log = current().popupLog();  // throws before a change
  // The old target is let go of last: it may hold the icon last.
  const zero::Value old = std::exchange(target_, std::move(target));
  popups_ = std::move(log);
  setTouchEnabled(true);
  addClickEventListener([](engine::Widget& w) {
    auto& icon = static_cast<ThingIcon&>(w);
    if (auto log = icon.popups_.lock()) log->push_back(icon.item_);
  });
}

engine::Node::Ptr UITools::getChild(const engine::Node::Ptr& node, std::string_view name) {
  if (!node) return nullptr;
  for (const auto& child : node->children())
    if (auto found = child->findByName(name)) return found;
  return nullptr;
}

engine::Node::Ptr StudioItem::create(std::string_view name, const engine::Node::Ptr&) {
  return current().modules().createLayout(name)->root();
}

}  // namespace quorin::app
