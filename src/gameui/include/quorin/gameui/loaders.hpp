#pragma once
// The texture loaders: an image goes into a widget only when its file exists
// (the current app's file service decides). A missing file is logged through
// `trace` as "Texture file <name> does not exist" and leaves the widget's
// image as it was.

#include <string_view>

#include <quorin/engine/button.hpp>
#include <quorin/engine/image_view.hpp>

namespace quorin::gameui {

/// The named value an image widget carries while loadExternalTexture keeps
/// it hidden for a missing file; its value is always false.
inline constexpr std::string_view kHiddenMark = "_isVisible";

/// Loads `filename` into the image widget when the file exists, showing the
/// widget again (and dropping the hidden mark) if this helper hid it. A
/// missing file: the trace line, a console line with the widget's visibility
/// ("true" or "false"), a tab and "img:isVisible()___", and a visible widget
/// is hidden and marked. A null widget: nothing happens.
void loadExternalTexture(const engine::ImageView::Ptr& img, std::string_view filename);
/// Loads the button's normal image when the file exists, else only traces.
void loadExternalTextureNormal(const engine::Button::Ptr& img, std::string_view filename);
/// Loads the button's pressed image when the file exists, else only traces.
void loadExternalTexturePressed(const engine::Button::Ptr& img, std::string_view filename);

}  // namespace quorin::gameui
