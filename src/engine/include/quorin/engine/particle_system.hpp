#pragma once
// Particle system: a particle effect made from its particle file.

#include <string>

#include <quorin/engine/blend_func.hpp>
#include <quorin/engine/node.hpp>

namespace quorin::engine {

class ParticleSystem : public Node {
 public:
  using Ptr = std::shared_ptr<ParticleSystem>;
  /// A particle system of that file, emitting from creation. No size.
  static Ptr create(std::string file);

  const std::string& file() const { return file_; }
  BlendFunc blendFunc() const { return blend_; }
  void setBlendFunc(BlendFunc b) { blend_ = b; }
  bool isActive() const { return active_; }
  void stopSystem() { active_ = false; }
  void resetSystem() { active_ = true; }

 protected:
  explicit ParticleSystem(std::string file);
  ParticleSystem(const ParticleSystem&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<ParticleSystem>(*this); }

 private:
  std::string file_;
  BlendFunc blend_ = kBlendPremultiplied;
  bool active_ = true;
};

}  // namespace quorin::engine
