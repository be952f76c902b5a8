/*
 * Describes a skeleton to show: its two files, its scale, and which animation each track plays.
 * Nothing here opens the files or looks an animation name up in them.
 */
#include <quorin/engine/skeletal_actor.hpp>

#include <string>

#include <quorin/error.hpp>

namespace quorin::engine {

SkeletalActor::SkeletalActor(std::string json, std::string atlas, double scale)
    : Node(NodeKind::SkeletalActor),
      json_(std::move(json)),
      atlas_(std::move(atlas)),
      skeletonScale_(scale) {}
SkeletalActor::Ptr SkeletalActor::create(std::string jsonFile, std::string atlasFile,
                                         double scale) {
  return makeNode<SkeletalActor>(std::move(jsonFile), std::move(atlasFile), std::move(scale));
}

void SkeletalActor::setAnimation(int track, std::string animation, bool loop) {
  // Both checks come before the write, so a refused call leaves the track as it was.
  if (track < 0)
    throw Error("SkeletalActor '" + json_ + "': track " + std::to_string(track) + " is negative");
  if (animation.empty()) throw Error("SkeletalActor '" + json_ + "': empty animation name");
  // Replaces the track's entry outright; nothing is queued behind it.
  tracks_[track] = {std::move(animation), loop};
}

// Null when no animation was set on the track.
const TrackEntry* SkeletalActor::current(int track) const {
  auto it = tracks_.find(track);
  return it == tracks_.end() ? nullptr : &it->second;
}

}  // namespace quorin::engine
