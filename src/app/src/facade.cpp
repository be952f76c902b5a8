#include <quorin/app/facade.hpp>

#include <utility>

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
  // Taken out first and let go of last: its destructor may let the facade go.
  const std::shared_ptr<Proxy> old = std::exchange(proxies_[std::string(path)], std::move(proxy));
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

void Facade::clearCommands() {
  // The old log goes when this returns, the facade perhaps with it.
  const std::vector<Command> old = std::exchange(commands_, {});
}

void Facade::setCommandHandler(std::function<void(const Command&)> handler) {
  auto next = handler
                  ? std::make_shared<const std::function<void(const Command&)>>(std::move(handler))
                  : nullptr;
  const auto old = std::exchange(handler_, std::move(next));  // let go of last
}

}  // namespace quorin::app
