#include <quorin/app/facade.hpp>

#include <quorin/error.hpp>

namespace quorin::app {

Facade::Facade() {
  proxies_.emplace(ProxyPaths::player, std::make_shared<MemoryPlayerProxy>());
  proxies_.emplace(ProxyPaths::switches, std::make_shared<MemorySwitchProxy>());
  proxies_.emplace(ProxyPaths::dress, std::make_shared<MemoryDressProxy>());
  proxies_.emplace(ProxyPaths::wife, std::make_shared<MemoryWifeProxy>());
  proxies_.emplace(ProxyPaths::servant, std::make_shared<MemoryServantProxy>());
  proxies_.emplace(ProxyPaths::universe, std::make_shared<MemoryUniverseProxy>());
  proxies_.emplace(ProxyPaths::award, std::make_shared<MemoryAwardProxy>());
}

Proxy* Facade::getProxy(std::string_view path) const {
  auto it = proxies_.find(path);
  return it == proxies_.end() ? nullptr : it->second.get();
}

void Facade::setProxy(std::string_view path, std::shared_ptr<Proxy> proxy) {
  if (!proxy) throw Error("facade: null proxy for \"" + std::string(path) + "\"");
  proxies_[std::string(path)] = std::move(proxy);
}

void Facade::missingProxy(std::string_view path) {
  throw Error("facade: no proxy of the expected interface at \"" + std::string(path) + "\"");
}

void Facade::command(std::string_view name, std::vector<Value> args) {
  commands_.push_back({std::string(name), std::move(args)});
  if (!handler_) return;
  // The handler may send commands (growing the log) or replace itself: it
  // runs from an owner of its own, on a copy of the command.
  const auto handler = handler_;
  const Command sent = commands_.back();
  (*handler)(sent);
}

void Facade::setCommandHandler(std::function<void(const Command&)> handler) {
  handler_ = handler
                 ? std::make_shared<const std::function<void(const Command&)>>(std::move(handler))
                 : nullptr;
}

}  // namespace quorin::app
