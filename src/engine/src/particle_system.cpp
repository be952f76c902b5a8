/*
 * Builds a node that keeps the given file name; nothing here opens or parses that file.
 */
#include <quorin/engine/particle_system.hpp>

namespace quorin::engine {

ParticleSystem::ParticleSystem(std::string file)
    : Node(NodeKind::ParticleSystem), file_(std::move(file)) {}
ParticleSystem::Ptr ParticleSystem::create(std::string file) {
  return makeNode<ParticleSystem>(std::move(file));
}

}  // namespace quorin::engine
