#pragma once
// The armature store: the armature data files registered with a context,
// and, where the host declares them, the movements of an armature.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::engine {

/// A movement of an armature's animation data.
struct Movement {
  std::string name;
  int durationTo = 0;  ///< the data's own blend time, in frames
  bool loop = false;   ///< whether the data loops it
};

class ArmatureStore {
 public:
  /// Registers an armature data file; registering it again is harmless.
  void addArmatureFileInfo(const std::string& file) { ++files_[file]; }
  bool isRegistered(std::string_view file) const { return files_.find(file) != files_.end(); }
  /// How often the file was registered.
  int registrations(std::string_view file) const;
  /// Declares the movements of the armature `name`, in their index order.
  void addArmatureData(const std::string& name, std::vector<Movement> movements) {
    data_[name] = std::move(movements);
  }
  /// The declared movements of `name`, or null.
  const std::vector<Movement>* movements(std::string_view name) const;
  /// Forgets every file and declaration (for a host that reloads its assets).
  void clear() {
    files_.clear();
    data_.clear();
  }

 private:
  std::map<std::string, int, std::less<>> files_;
  std::map<std::string, std::vector<Movement>, std::less<>> data_;
};

}  // namespace quorin::engine
