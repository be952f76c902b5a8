#pragma once
// The shared armature store: the platform cache of registered armature data
// files, shared by every tree.

#include <map>
#include <string>
#include <string_view>

namespace quorin::engine {

class ArmatureStore {
 public:
  /// The one store of the engine.
  static ArmatureStore& shared();

  /// Registers an armature data file; registering it again is harmless.
  void addArmatureFileInfo(const std::string& file) { ++files_[file]; }
  bool isRegistered(std::string_view file) const { return files_.find(file) != files_.end(); }
  /// How often the file was registered.
  int registrations(std::string_view file) const;
  /// Forgets every file (for tests and for a host that reloads its assets).
  void clear() { files_.clear(); }

 private:
  ArmatureStore() = default;
  std::map<std::string, int, std::less<>> files_;
};

}  // namespace quorin::engine
