/*
 * Gives nodes touch behaviour and visual effects: swallowed touches, a fade to black, press
 * feedback on images, greyed buttons and a blur for sprites. Most of it is set up once and runs
 * later from listeners and actions, which therefore hold their own copies of the callbacks and
 * values they need. Script callbacks may be absent and go through callBack, which skips an empty
 * one. The blur pairs the two shader sources here with uniforms that setShader fills in for each
 * sprite.
 */
#include <quorin/gameui/touch.hpp>

#include <memory>
#include <string>
#include <utility>

#include <quorin/app/app.hpp>
#include <quorin/engine/action.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/touch.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/adapt.hpp>

namespace quorin::gameui {

namespace e = engine;

// Applies only the projection matrix, so vertices must arrive already in view space. The varying
// names have to match those in fragSource, or the program will not link.
const std::string_view vertSource = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_PMatrix;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
void main() {
  gl_Position = u_PMatrix * a_position;
  v_fragmentColor = a_color;
  v_texCoord = a_texCoord;
}
)";

// The loops step by radius / sampleNum from -radius to radius, about 2 * sampleNum steps per axis:
// radius 8 with sampleNum 4 means stride 2 and 8 * 8 = 64 texture reads per pixel. Cost thus grows
// with the square of sampleNum, not with the radius. Weights fall from the centre to 0 at the
// edge. The guard keeps a zero radius away from the loops, where the stride would be 0 and the
// weights would sum to 0.
const std::string_view fragSource = R"(#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec2 resolution;
uniform float blurRadius;
uniform float sampleNum;

// Tent-weighted average of the samples within the radius.
vec4 tentBlur(vec2 p) {
  float r = blurRadius;
  if (r > 0.0 && sampleNum > 1.0) {
    float stride = r / sampleNum;
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (float x = -r; x < r; x += stride) {
      for (float y = -r; y < r; y += stride) {
        float w = (r - abs(x)) * (r - abs(y));
        sum += texture2D(u_texture, p + vec2(x / resolution.x, y / resolution.y)) * w;
        weights += w;
      }
    }
    return sum / weights;
  }
  return texture2D(u_texture, p);
}

void main() {
  gl_FragColor = tentBlur(v_texCoord) * v_fragmentColor;
}
)";

namespace {

void callBack(const zero::FunctionRef& fn) {
  if (fn) fn->call({});
}

}  // namespace

void setNodeSwallowTouches(const e::Node::Ptr& node, zero::FunctionRef closeHd) {
  if (!node) return;
  auto listener = std::make_shared<e::TouchListener>();
  listener->setSwallowTouches(true);
  // Claims each touch it is offered, with no test against the node's bounds.
  listener->onTouchBegan = [](const e::Touch&) { return true; };
  listener->onTouchEnded = [closeHd](const e::Touch&) { callBack(closeHd); };
  // A claimed touch finishes either as ended or as cancelled, so closeHd is tied to both.
  listener->onTouchCancelled = [closeHd](const e::Touch&) { callBack(closeHd); };
  node->addTouchListener(std::move(listener));
}

void maskBlackAction(const e::Node::Ptr& parentStu, zero::FunctionRef cf) {
  if (!parentStu) return;
  auto mask = e::ImageView::create();
  mask->loadTexture(std::string(kMaskImage), e::TextureSource::File);
  mask->setColor(e::kBlack);
  mask->setContentSize(app::use()->context().visibleSize());
  // The mask takes touches itself while it fades, so they do not reach widgets beneath it.
  mask->setTouchEnabled(true);
  // Starts fully transparent, as FadeIn raises the opacity from there.
  mask->setOpacity(0);
  mask->setAnchorPoint({0, 1});
  parentStu->addChild(mask, 100);
  // The mask holds the action and the action holds this lambda; a shared pointer in it would make
  // a cycle that keeps the mask alive if the action never finishes.
  std::weak_ptr<e::ImageView> weak = mask;
  mask->runAction(
      e::Sequence::create(e::FadeIn::create(1.2), e::CallFunc::create([weak, cf = std::move(cf)] {
                            // The mask leaves before the callback runs, so cf finds the parent
                            // without it. If the mask is already gone, cf is still called.
                            if (auto m = weak.lock()) m->removeFromParent();
                            callBack(cf);
                          })));
}

void imageViewClickAction(const e::Node::Ptr& imageBtn, std::optional<double> scale) {
  if (!imageBtn) return;
  auto img = std::dynamic_pointer_cast<e::ImageView>(imageBtn);
  if (!img)
    throw Error("UICommon.imageViewClickAction: the first parameter must be an image widget, not " +
                std::string(imageBtn->typeName()));
  const double pressed = scale.value_or(0.95);
  // Stops everything running on the image, including animations started elsewhere.
  img->stopAllActions();
  img->addTouchEventListener([pressed](e::Widget& w, e::TouchEventType type) {
    switch (type) {
      case e::TouchEventType::Began:
        w.runAction(e::ScaleTo::create(0.01, pressed));
        break;
      case e::TouchEventType::Moved:
        break;
      case e::TouchEventType::Ended:
      case e::TouchEventType::Canceled:
        // Release scales to 1, not to the scale the image had before, so this suits images that
        // rest at 1.
        w.runAction(e::ScaleTo::create(0.01, 1));
        break;
    }
  });
}

void buttonClickEnabled(const std::shared_ptr<e::Widget>& btn, bool isAble) {
  if (!btn) return;
  // Buttons without a grey look skip the state change but still have touch switched on or off.
  if (btn->hasGreyState()) btn->setRendererState(isAble ? 0 : 1);
  btn->setTouchEnabled(isAble);
}

void setShader(const e::Sprite::Ptr& spr, double Radius) {
  if (!spr) return;
  const app::AppInUse a = app::use();
  // The loaded texture is asked for its size first, then the image file. With neither, the sprite
  // keeps its present shader, because the blur divides by this size.
  auto size = a->context().textures().pixelSize(spr->texture());
  if (!size) size = a->platform().files().imageSize(spr->texture());
  if (!size) return;
  auto state = e::ProgramState::create(
      e::ShaderProgram::create(std::string(vertSource), std::string(fragSource)));
  spr->setProgramState(state);
  state->setUniformVec2("resolution", {size->width, size->height});
  // The radius is in texture pixels, as the shader divides its offsets by resolution.
  state->setUniformFloat("blurRadius", Radius);
  state->setUniformFloat("sampleNum", kBlurSampleNum);
}

namespace {

// The table's form of imageViewClickAction: nil does nothing, and any value
// that is no image widget is refused with the same message.
void imageViewClickActionEntry(const Value& imageBtn, std::optional<double> scale) {
  if (imageBtn.isNil()) return;
  // A value that is no node is refused here, named by its object type or value form. A node of the
  // wrong kind passes on and is refused by imageViewClickAction itself.
  auto node = imageBtn.asObjectOf<e::Node>();
  if (!node) {
    auto o = imageBtn.asObject();
    throw Error("UICommon.imageViewClickAction: the first parameter must be an image widget, not " +
                std::string(o ? o->typeName() : zero::formName(imageBtn.form())));
  }
  imageViewClickAction(node, scale);
}

}  // namespace

QUORIN_HELPERS(touch, QUORIN_HELPER(setNodeSwallowTouches), QUORIN_HELPER(maskBlackAction),
               QUORIN_HELPER_AS(imageViewClickActionEntry, imageViewClickAction),
               QUORIN_HELPER(buttonClickEnabled), QUORIN_METHOD(setShader))

}  // namespace quorin::gameui
