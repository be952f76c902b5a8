/*
 * Makes views, item icons and layout nodes against the current app, and keeps stored values from
 * owning nodes. ThingIcon passes its item and target through holdingNodesWeakly, which walks the
 * value once to look for strong nodes and copies it only if it finds one. A tap then appends the
 * icon's item to the app's popup log, which the icon holds weakly. Calls that need the app throw
 * when none is current.
 */
#include <quorin/app/framework.hpp>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <quorin/zero/table.hpp>

#include <quorin/app/app.hpp>

namespace quorin::app {

std::shared_ptr<View> PanelUI::create(std::string_view name) {
  auto view = std::make_shared<View>(std::string(name));  // `name` may live in viewsMade()
  current().viewsMade().push_back(view->name());
  return view;
}

namespace {

// A strong node value, else null.
engine::Node::Ptr strongNode(const zero::Value& v) {
  // Weak values count as no node, so they neither trigger a copy nor get rewritten.
  return v.isWeak() ? nullptr : v.asObjectOf<engine::Node>();
}

// The tables and records `v` reaches (itself first), each once; `visit` is
// given each value of each, and stops the walk by returning false.
template <class Visit>
bool walkContainers(const zero::Value& v, Visit visit) {
  // An explicit stack keeps deep nesting off the call stack, and the set of addresses ends the
  // walk on values that contain themselves. Table keys are not visited.
  std::vector<zero::Value> todo{v};
  std::unordered_set<const void*> seen;
  while (!todo.empty()) {
    const zero::Value at = std::move(todo.back());
    todo.pop_back();
    auto step = [&](const zero::Value& x) {
      if (!visit(x)) return false;
      if (x.asTable() || x.asRecord()) todo.push_back(x);
      return true;
    };
    if (zero::Table* t = at.asTable()) {
      if (!seen.insert(t).second) continue;
      for (const auto& e : *t)
        if (!step(e.value)) return false;
    } else if (zero::Record* r = at.asRecord()) {
      if (!seen.insert(r).second) continue;
      bool go = true;
      // forEachField has no early exit here, so once go is false the remaining fields are skipped
      // without a visit.
      r->forEachField([&](std::string_view, const zero::Value& f, bool) { go = go && step(f); });
      if (!go) return false;
    }
  }
  return true;
}

}  // namespace

zero::Value holdingNodesWeakly(const zero::Value& v) {
  if (auto node = strongNode(v)) return zero::Value::weak(node);
  // A completed walk means no strong node was found, so the caller's own value is returned
  // uncopied. A record {a: node, b: 5} stops the walk at a and is copied below, giving a weak a
  // and b still 5.
  if (walkContainers(v, [](const zero::Value& x) { return !strongNode(x); })) return v;
  zero::Value copy = v.clone();  // its tables and records are its own
  std::vector<zero::Value> containers{copy};
  // The top container is listed by hand because the walk visits only the values inside containers.
  // Containers are gathered before any write, so nothing changes under the walk.
  std::unordered_set<const void*> listed{copy.asTable() ? static_cast<const void*>(copy.asTable())
                                                        : copy.asRecord()};
  walkContainers(copy, [&](const zero::Value& x) {
    const void* c = x.asTable() ? static_cast<const void*>(x.asTable()) : x.asRecord();
    if (c && listed.insert(c).second) containers.push_back(x);
    return true;
  });
  // Each node value written over in place: no entry is added or moved.
  for (const zero::Value& c : containers) {
    if (zero::Table* t = c.asTable()) {
      std::vector<zero::Value> keys;
      for (const auto& e : *t)
        if (strongNode(e.value)) keys.push_back(e.key);
      for (const zero::Value& k : keys)
        if (zero::Value* slot = t->find(k)) *slot = zero::Value::weak(strongNode(*slot));
    } else if (zero::Record* r = c.asRecord()) {
      for (std::size_t i = 0; i < r->size(); ++i)
        if (auto node = strongNode(r->valueAt(i))) r->valueAt(i) = zero::Value::weak(node);
      // Extras are collected first, so setExtra never runs while they are being read by index.
      std::vector<std::pair<std::string, engine::Node::Ptr>> extras;
      for (std::size_t i = 0; i < r->extraCount(); ++i)
        if (auto node = strongNode(r->extraAt(i).second))
          extras.emplace_back(r->extraAt(i).first, std::move(node));
      for (auto& [name, node] : extras) r->setExtra(name, zero::Value::weak(node));
    }
  }
  return copy;
}

ThingIcon::ThingIcon(zero::Value item) : item_(std::move(item)) { setName("ThingIcon"); }

ThingIcon::Ptr ThingIcon::create(zero::Value item) {
  return engine::makeNode<ThingIcon>(holdingNodesWeakly(item));
}

ThingIcon::Ptr ThingIcon::createOfHeld(zero::Value item) {
  return engine::makeNode<ThingIcon>(std::move(item));
}

engine::Node::Ptr ThingIcon::cloneSelf() const { return engine::makeNode<ThingIcon>(*this); }

void ThingIcon::pickShow(zero::Value target) {
  target = holdingNodesWeakly(target);
  std::weak_ptr<std::vector<zero::Value>> log = current().popupLog();  // throws before a change
  // The old target is let go of last: it may hold the icon last.
  const zero::Value old = std::exchange(target_, std::move(target));
  popups_ = std::move(log);
  setTouchEnabled(true);
  // The lambda captures nothing and reaches the icon through the widget it is given, so the
  // listener adds no strong reference to it. A tap after the log is gone records nothing.
  addClickEventListener([](engine::Widget& w) {
    auto& icon = static_cast<ThingIcon&>(w);
    if (auto log = icon.popups_.lock()) log->push_back(icon.item_);
  });
}

engine::Node::Ptr UITools::getChild(const engine::Node::Ptr& node, std::string_view name) {
  if (!node) return nullptr;
  // Starting from the children leaves out the node itself even when its name matches.
  for (const auto& child : node->children())
    if (auto found = child->findByName(name)) return found;
  return nullptr;
}

engine::Node::Ptr StudioItem::create(std::string_view name, const engine::Node::Ptr&) {
  // root() refers into the handle, which may be freed when this statement ends; returning by value
  // copies the pointer first.
  return current().modules().createLayout(name)->root();
}

}  // namespace quorin::app
