// Sprites, armatures and particle systems.

#include <quorin/engine/armature.hpp>
#include <quorin/engine/armature_store.hpp>
#include <quorin/engine/particle_system.hpp>
#include <quorin/engine/sprite.hpp>

namespace quorin::engine {

Sprite::Sprite(std::string file) : Node(NodeKind::Sprite), texture_(std::move(file)) {
  // With the anchor in the middle, the position places the sprite's centre rather than a corner.
  setAnchorPoint({0.5, 0.5});
}
Sprite::Ptr Sprite::create(std::string file) { return makeNode<Sprite>(std::move(file)); }

ArmatureStore& ArmatureStore::shared() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static ArmatureStore store;
  return store;
}

// Looks the file up without inserting it; an unknown file counts as 0.
int ArmatureStore::registrations(std::string_view file) const {
  auto it = files_.find(file);
  return it == files_.end() ? 0 : it->second;
}

// Records the request and sets the flag; a second call simply overwrites the first.
void ArmatureAnimation::play(std::string movement, int durationTo, int loop) {
  movement_ = std::move(movement);
  durationTo_ = durationTo;
  loop_ = loop;
  playing_ = true;
}

Armature::Armature() : Node(NodeKind::Armature) {}
Armature::Ptr Armature::create() { return makeNode<Armature>(); }
Armature::Ptr Armature::create(std::string name, std::string dataFile) {
  Ptr a = create();
  a->init(std::move(name), std::move(dataFile));
  return a;
}

void Armature::init(std::string name, std::string dataFile) {
  armatureName_ = std::move(name);
  dataFile_ = std::move(dataFile);
  // A fresh animation drops whatever an earlier play recorded, so play has to come after init.
  animation_ = ArmatureAnimation{};
}

ParticleSystem::ParticleSystem(std::string file)
    : Node(NodeKind::ParticleSystem), file_(std::move(file)) {}
ParticleSystem::Ptr ParticleSystem::create(std::string file) {
  return makeNode<ParticleSystem>(std::move(file));
}

}  // namespace quorin::engine
