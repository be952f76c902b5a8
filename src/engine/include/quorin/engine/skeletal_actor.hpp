#pragma once
// Skeletal actor: a skeleton played from a ".json" file and its ".atlas",
// with animation tracks. Files are not read: the actor records them.

#include <map>
#include <string>

#include <quorin/engine/node.hpp>

namespace quorin::engine {

/// What one track plays.
struct TrackEntry {
  std::string animation;
  bool loop = false;
  friend bool operator==(const TrackEntry&, const TrackEntry&) = default;
};

class SkeletalActor : public Node {
 public:
  using Ptr = std::shared_ptr<SkeletalActor>;
  /// An actor of those files at that skeleton scale: anchor (0, 0), no size,
  /// no track playing.
  static Ptr create(std::string jsonFile, std::string atlasFile, double scale = 1);

  const std::string& jsonFile() const { return json_; }
  const std::string& atlasFile() const { return atlas_; }
  double skeletonScale() const { return skeletonScale_; }

  /// Plays `animation` on `track`, replacing what it played. Throws
  /// quorin::Error for a negative track or an empty name.
  void setAnimation(int track, std::string animation, bool loop);
  /// The entry of a track, or null when it plays nothing.
  const TrackEntry* current(int track) const;
  void clearTrack(int track) { tracks_.erase(track); }
  void clearTracks() { tracks_.clear(); }
  bool isPlaying() const { return !tracks_.empty(); }

 protected:
  SkeletalActor(std::string json, std::string atlas, double scale);
  SkeletalActor(const SkeletalActor&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<SkeletalActor>(*this); }

 private:
  std::string json_, atlas_;
  double skeletonScale_;
  std::map<int, TrackEntry> tracks_;
};

}  // namespace quorin::engine
