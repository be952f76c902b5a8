#include <quorin/zero/json_parse.hpp>

#include <string>
#include <unordered_map>
#include <vector>

#include <quorin/error.hpp>

namespace quorin::zero {

namespace {

using Json = nlohmann::ordered_json;
// The members of an object as the list they are kept in.
using Members = Json::object_t::Container;

// Builds the document from the parser's events, appending each member
// without a lookup; a repeated key is found through an index that an object
// gets once it has more than a few keys.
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
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    Open& top = open_.back();
    Members& members = top.node->get_ref<Json::object_t&>();
    if (const std::size_t at = find(top, k); at != kAbsent) {
      slot_ = &members[at].second;
      return true;
    }
    if (!top.index.empty() || members.size() >= kIndexFrom) {
      if (top.index.empty())
        for (std::size_t i = 0; i < members.size(); ++i) top.index.emplace(members[i].first, i);
      top.index.emplace(k, members.size());
    }
    members.emplace_back(std::move(k), nullptr);
    slot_ = &members.back().second;
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    throw e;
  }

 private:
  static constexpr std::size_t kIndexFrom = 8;

  struct Open {
    Json* node;
    std::unordered_map<std::string, std::size_t> index;
  };

  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

  // The place of a key in the open object, or kAbsent.
  static std::size_t find(const Open& top, const std::string& k) {
    if (!top.index.empty()) {
      const auto it = top.index.find(k);
      return it == top.index.end() ? kAbsent : it->second;
    }
    const Members& members = top.node->get_ref<const Json::object_t&>();
    for (std::size_t i = 0; i < members.size(); ++i)
      if (members[i].first == k) return i;
    return kAbsent;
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
    open_.push_back({place(std::move(empty)), {}});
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
  Json::sax_parse(text.begin(), text.end(), &builder);
  return builder.take();
}

}  // namespace quorin::zero
