#include <quorin/gameui/loaders.hpp>

#include <string>

#include <quorin/app/app.hpp>
#include <quorin/engine/platform/file_service.hpp>
#include <quorin/gameui/adapt.hpp>

#include "node_values.hpp"

namespace quorin::gameui {

namespace {

// True when the file exists; else traces the missing-file line. A name that
// is not a plain relative path (absolute, or with a ".." segment) is missing,
// whatever file service the host supplies.
bool exists(std::string_view filename) {
  const app::AppInUse a = app::use();
  if (engine::platform::isConfinedPath(filename) && a->platform().files().isFileExist(filename))
    return true;
  a->platform().trace().write("Texture file " + std::string(filename) + " does not exist");
  return false;
}

}  // namespace

void loadExternalTexture(const engine::ImageView::Ptr& img, std::string_view filename) {
  if (!img) return;
  if (!exists(filename)) {
    const bool visible = img->isVisible();
    app::console(std::string(visible ? "true" : "false") + "\timg:isVisible()___");
    if (visible) {
      setNodeValue(*img, kHiddenMark, false);
      img->setVisible(false);
    }
    return;
  }
  if (nodeValue(*img, kHiddenMark) == Value(false)) {
    img->setVisible(true);
    eraseNodeValue(*img, kHiddenMark);
  }
  img->loadTexture(std::string(filename), engine::TextureSource::File);
}

void loadExternalTextureNormal(const engine::Button::Ptr& img, std::string_view filename) {
  if (img && exists(filename)) img->loadTextureNormal(std::string(filename));
}

void loadExternalTexturePressed(const engine::Button::Ptr& img, std::string_view filename) {
  if (img && exists(filename)) img->loadTexturePressed(std::string(filename));
}

QUORIN_HELPERS(loaders, QUORIN_HELPER(loadExternalTexture),
               QUORIN_HELPER(loadExternalTextureNormal), QUORIN_HELPER(loadExternalTexturePressed))

}  // namespace quorin::gameui
