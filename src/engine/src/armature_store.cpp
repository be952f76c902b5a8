/*
 * Looks up registration counts by file and movement lists by name; an unknown file gives 0, an
 * unknown name null.
 */
#include <quorin/engine/armature_store.hpp>

namespace quorin::engine {

int ArmatureStore::registrations(std::string_view file) const {
  auto it = files_.find(file);
  return it == files_.end() ? 0 : it->second;
}

const std::vector<Movement>* ArmatureStore::movements(std::string_view name) const {
  auto it = data_.find(name);
  return it == data_.end() ? nullptr : &it->second;
}

}  // namespace quorin::engine
