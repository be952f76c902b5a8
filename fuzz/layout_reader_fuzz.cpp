// Feeds arbitrary bytes to the layout reader; builds and dumps whatever it
// accepts, then rebuilds the dump and checks that it dumps the same tree.

#include <cstddef>
#include <cstdint>
#include <quorin/error.hpp>
#include <quorin/stu/builder.hpp>
#include <quorin/stu/description.hpp>
#include <quorin/stu/tree_json.hpp>
#include <string>
#include <string_view>

namespace {

using quorin::stu::CallbackNames;
using quorin::stu::LayoutDesc;

struct Dumped {
  nlohmann::ordered_json tree;
  nlohmann::ordered_json members;
};

Dumped buildAndDump(const LayoutDesc& desc) {
  CallbackNames callbacks;
  const quorin::stu::LayoutResult result = quorin::stu::build(
      desc, [&](std::string_view file, quorin::engine::Node& node, std::string_view name) {
        if (file != desc.file || node.parent()) __builtin_trap();
        callbacks[&node] = std::string(name);
        return quorin::engine::ClickHandler{};
      });
  if (result.root()->parent() || result.animation()->timelines().size() != desc.timelines.size())
    __builtin_trap();
  result.animation()->gotoFrameAndPlay(0);
  return {quorin::stu::treeToJson(*result.root(), callbacks, desc.designSize),
          quorin::stu::membersToJson(result)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LayoutDesc desc;
  try {
    desc = quorin::stu::parseLayout(std::string_view(reinterpret_cast<const char*>(data), size),
                                    "fuzz.json");
  } catch (const quorin::Error&) {
    return 0;
  }
  const Dumped first = buildAndDump(desc);
  volatile std::size_t seen = first.tree.dump().size() + first.members.dump().size();
  (void)seen;

  // The dump read back as a layout (without labels and timelines) builds the same tree.
  nlohmann::ordered_json again;
  again["module"] = desc.module;
  again["style"] = desc.style == quorin::stu::LayoutStyle::Keyed ? "keyed" : "plain";
  again["file"] = desc.file;
  if (desc.designSize) again["designSize"] = {desc.designSize->width, desc.designSize->height};
  again["root"] = first.tree;
  again["animation"] = {{"duration", desc.duration}, {"speed", desc.speed}};
  LayoutDesc reread;
  try {
    reread = quorin::stu::parseLayout(again.dump(), "dump.json");
  } catch (const quorin::Error&) {
    __builtin_trap();  // the dump wrote what the reader rejects
  }
  if (buildAndDump(reread).tree != first.tree) __builtin_trap();
  return 0;
}
