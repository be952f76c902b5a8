#pragma once
// The facade `quorin`: proxies by module path, app commands, the server info.
//
//   quorin::app::Facade facade;  // the seven in-memory proxies
//   auto& sw = facade.proxy<quorin::app::SwitchProxy>();
//   facade.command("ka", {0.3});
//   facade.commands().back().name;  // "ka"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/app/proxies.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::app {

/// The module paths of the seven proxies, spelt as the game spells them.
struct ProxyPaths {
  static constexpr std::string_view player = "game.player.PlayerProxy";
  static constexpr std::string_view switches = "game.switch.GobalSwitchProxy";
  static constexpr std::string_view dress = "game.dress.DressProxy";
  static constexpr std::string_view wife = "game.wife.WifeProxy";
  static constexpr std::string_view servant = "game.servant.ServantProxy";
  static constexpr std::string_view universe = "game.universe.UniverseProxy";
  static constexpr std::string_view award = "game.popup.AwardProxy";
  static constexpr std::array<std::string_view, 7> all{player,  switches, dress, wife,
                                                       servant, universe, award};
};

/// The module path of a proxy interface.
template <class P>
constexpr std::string_view proxyPath();
template <>
constexpr std::string_view proxyPath<PlayerProxy>() {
  return ProxyPaths::player;
}
template <>
constexpr std::string_view proxyPath<SwitchProxy>() {
  return ProxyPaths::switches;
}
template <>
constexpr std::string_view proxyPath<DressProxy>() {
  return ProxyPaths::dress;
}
template <>
constexpr std::string_view proxyPath<WifeProxy>() {
  return ProxyPaths::wife;
}
template <>
constexpr std::string_view proxyPath<ServantProxy>() {
  return ProxyPaths::servant;
}
template <>
constexpr std::string_view proxyPath<UniverseProxy>() {
  return ProxyPaths::universe;
}
template <>
constexpr std::string_view proxyPath<AwardProxy>() {
  return ProxyPaths::award;
}

/// One app command as sent: its name and arguments.
struct Command {
  std::string name;
  std::vector<Value> args;
};

/// The server connection record: the current user's id.
struct ServerInfo {
  Value uid;
};

class Facade final : public zero::Object {
 public:
  /// With the seven in-memory proxies.
  Facade();
  std::string_view typeName() const override { return "quorin"; }

  /// The proxy of a module path, or null for a path that has none.
  Proxy* getProxy(std::string_view path) const;
  /// The proxy of an interface, by its path. Throws quorin::Error when the
  /// proxy there is missing or of another interface. The reference lives
  /// until setProxy replaces the proxy at that path.
  template <class P>
  P& proxy() const {
    return *sharedProxy<P>();
  }
  /// The same proxy, shared: a caller holds it for a call into it, since a
  /// proxy may replace itself there (setProxy from inside its own method).
  template <class P>
  std::shared_ptr<P> sharedProxy() const {
    auto it = proxies_.find(proxyPath<P>());
    auto p = it == proxies_.end() ? nullptr : std::dynamic_pointer_cast<P>(it->second);
    if (!p) missingProxy(proxyPath<P>());
    return p;
  }
  /// Installs the host's proxy at a path (replacing the one there, which is
  /// let go of last: it may hold the facade last).
  void setProxy(std::string_view path, std::shared_ptr<Proxy> proxy);

  /// Sends an app command: recorded, then passed to the handler when set.
  /// The handler may send commands of its own, nested to any depth (each is
  /// recorded when sent), and may replace or clear itself: the handler
  /// running and the command it was given stay alive until it returns, and
  /// a replacement takes effect from the next command.
  void command(std::string_view name, std::vector<Value> args = {});
  /// The commands sent, in order. The log keeps what their arguments hold
  /// (a command holding the facade keeps it alive) until cleared.
  const std::vector<Command>& commands() const { return commands_; }
  /// Empties the log. What it held is let go of last, once the log is empty:
  /// the facade may go with it (when a command held it last), and a command
  /// sent meanwhile (from an argument's destructor) is kept in the new log.
  void clearCommands();
  /// Replaces the handler (null: none). The old one is let go of last, so it
  /// may hold the facade last.
  void setCommandHandler(std::function<void(const Command&)> handler);

  ServerInfo& serverinfo() { return serverinfo_; }
  const ServerInfo& serverinfo() const { return serverinfo_; }

 private:
  [[noreturn]] static void missingProxy(std::string_view path);
  std::map<std::string, std::shared_ptr<Proxy>, std::less<>> proxies_;
  std::vector<Command> commands_;
  // Shared so that a call keeps the handler it runs alive.
  std::shared_ptr<const std::function<void(const Command&)>> handler_;
  ServerInfo serverinfo_;
};

}  // namespace quorin::app
