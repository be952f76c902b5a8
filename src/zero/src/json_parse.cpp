#include <quorin/zero/json_parse.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <quorin/error.hpp>
#include <quorin/keyed_hash.hpp>

namespace quorin::zero {

namespace {

using Json = nlohmann::ordered_json;
// The members of an object as the list they are kept in.
using Members = Json::object_t::Container;

// Appends a member with a null value. A member cannot be moved (its key is
// const), so the list's own growth would copy each member's value whole;
// here the keys are copied into the new list first and the values moved.
void appendMember(Members& members, std::string&& key) {
  if (members.size() == members.capacity()) {
    Members grown;
    grown.reserve(std::max<std::size_t>(1, 2 * members.size()));
    for (const auto& m : members) grown.emplace_back(m.first, nullptr);
    for (std::size_t i = 0; i < members.size(); ++i) grown[i].second = std::move(members[i].second);
    members.swap(grown);
  }
  members.emplace_back(std::move(key), nullptr);
}

// Builds the document from the parser's events, appending each member
// without a lookup. A key repeated among an object's first few members is
// found as it comes; past those, repeats are merged when the object closes,
// by sorting its keys.
class Builder {
 public:
  explicit Builder(int maxDepth) : maxDepth_(maxDepth) {}

  Json take() { return std::move(root_); }

  bool null() { return put(nullptr); }
  bool boolean(bool b) { return put(b); }
  bool number_integer(Json::number_integer_t i) { return put(i); }
  bool number_unsigned(Json::number_unsigned_t u) { return put(u); }
  bool number_float(Json::number_float_t d, const std::string&) { return put(d); }
  bool string(std::string& s) { return put(std::move(s)); }
  bool binary(Json::binary_t& b) { return put(Json::binary(std::move(b))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() {
    if (open_.back().merge) merge(open_.back().node->get_ref<Json::object_t&>());
    return close();
  }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    Open& top = open_.back();
    Members& members = top.node->get_ref<Json::object_t&>();
    if (members.size() < kScanned) {
      for (auto& [name, v] : members)
        if (name == k) {
          slot_ = &v;
          return true;
        }
    } else {
      top.merge = true;
    }
    appendMember(members, std::move(k));
    slot_ = &members.back().second;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    throw e;
  }

 private:
  // How many members an object has before its repeats wait for its close.
  static constexpr std::size_t kScanned = 8;

  struct Open {
    Json* node;
    bool merge = false;
  };

  // Keeps each key once, at its first place, with its last value. The
  // members are sorted by keyed hash, then key, then place, so that the
  // places of one key come together in order, whatever the keys.
  static void merge(Members& members) {
    struct Place {
      std::uint64_t hash;
      std::size_t at;
    };
    std::vector<Place> order;
    order.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
      order.push_back({keyedHash(members[i].first), i});
    std::sort(order.begin(), order.end(), [&members](const Place& a, const Place& b) {
      if (a.hash != b.hash) return a.hash < b.hash;
      if (const int c = members[a.at].first.compare(members[b.at].first); c != 0) return c < 0;
      return a.at < b.at;
    });
    std::vector<bool> gone(members.size());
    bool any = false;
    for (std::size_t run = 0; run < order.size();) {
      const std::size_t first = order[run].at;
      std::size_t end = run + 1;
      while (end < order.size() && order[end].hash == order[run].hash &&
             members[order[end].at].first == members[first].first)
        ++end;
      if (end - run > 1) {
        members[first].second = std::move(members[order[end - 1].at].second);
        for (std::size_t k = run + 1; k < end; ++k) gone[order[k].at] = true;
        any = true;
      }
      run = end;
    }
    if (!any) return;
    Members kept;
    kept.reserve(members.size());
    try {
      // The keys are const, so each is copied, which may run out of memory:
      // then what was moved here is let go of without allocating, and the
      // failed parse lets go of the rest.
      for (std::size_t i = 0; i < members.size(); ++i)
        if (!gone[i]) kept.emplace_back(members[i].first, std::move(members[i].second));
    } catch (...) {
      for (auto& member : kept) releaseJson(member.second);
      throw;
    }
    members.swap(kept);
  }

  // Where the next value goes: the root, the open array's end, or the slot
  // of the key just read.
  Json* place(Json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& top = *open_.back().node;
    if (top.is_array()) {
      auto& items = top.get_ref<Json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }

  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }

  bool open(Json&& empty) {
    if (maxDepth_ > 0 && open_.size() >= static_cast<std::size_t>(maxDepth_))
      throw Error("nests arrays and objects deeper than " + std::to_string(maxDepth_) + " levels");
    open_.push_back({place(std::move(empty))});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  int maxDepth_;
  Json root_;
  std::vector<Open> open_;
  Json* slot_ = nullptr;
};

}  // namespace

Json parseJson(std::string_view text, int maxDepth) {
  Builder builder(maxDepth);
  try {
    Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (...) {
    // What was read goes without allocating, also when memory ran out.
    Json read = builder.take();
    releaseJson(read);
    throw;
  }
  return builder.take();
}

namespace {

// The last member of a container, or null when there is none.
Json* lastMember(Json& j) noexcept {
  if (j.is_array()) {
    auto& items = j.get_ref<Json::array_t&>();
    return items.empty() ? nullptr : &items.back();
  }
  if (j.is_object()) {
    auto& members = static_cast<Members&>(j.get_ref<Json::object_t&>());
    return members.empty() ? nullptr : &members.back().second;
  }
  return nullptr;
}

void dropLastMember(Json& j) noexcept {
  if (j.is_array())
    j.get_ref<Json::array_t&>().pop_back();
  else
    static_cast<Members&>(j.get_ref<Json::object_t&>()).pop_back();
}

}  // namespace

// Members are taken from the back, each once it is a leaf or an empty
// container, so that a document's destructor only ever sees empty ones. The
// containers walked down into are kept on a stack of fixed size; below its
// depth, each member is reached by a walk from the deepest one kept.
void releaseJson(Json& j) noexcept {
  Json* path[kReleaseJsonDepth];
  std::size_t depth = 0;
  path[depth++] = &j;
  while (depth > 0) {
    Json* parent = path[depth - 1];
    Json* member = lastMember(*parent);
    if (!member) {
      // An empty container (or a leaf at the root): its parent lets it go.
      if (--depth > 0) dropLastMember(*path[depth - 1]);
      continue;
    }
    if (lastMember(*member)) {
      if (depth < static_cast<std::size_t>(kReleaseJsonDepth)) {
        path[depth++] = member;
        continue;
      }
      while (Json* below = lastMember(*member)) {
        parent = member;
        member = below;
      }
    }
    dropLastMember(*parent);
  }
  j = nullptr;
}

}  // namespace quorin::zero
