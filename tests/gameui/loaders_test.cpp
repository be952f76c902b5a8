/*
 * Checks the helpers that load an image file into an image widget or a button, and what they do
 * when the file is missing. The fixture gives every test a fresh environment with two files, plus
 * one image and one button that already have textures. A hidden mark on the image tells a hiding
 * done by the loader from one done by the widget's owner, so the order of failed and good loads
 * matters. Log lines pile up in the environment during a test, so later checks count or compare
 * the earlier lines too.
 */
#include <quorin/gameui/loaders.hpp>

#include <gtest/gtest.h>

#include <quorin/error.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>

namespace quorin::gameui {
namespace {

using Lines = std::vector<std::string>;

struct Loaders : ::testing::Test {
  Environment env;
  engine::ImageView::Ptr img = engine::ImageView::create();
  engine::Button::Ptr btn = engine::Button::create();
  Loaders() {
    // Just these two files exist. The starting textures below are set straight on the widgets and
    // never added as files, so the tests only look at whether their names survive.
    env.files().addFile("assetsRes/res/good.png");
    env.files().addFile("assetsRes/res/other.png");
    img->loadTexture("old.png");
    btn->loadTextures("n.png", "p.png", "d.png");
  }
  // The mark is a value stored on the widget itself, so it lasts from one load to the next.
  bool marked() const { return img->hasValue(kHiddenMark); }
};

TEST_F(Loaders, MissingFileHidesAndMarksAVisibleImageUntilAGoodLoad) {
  loadExternalTexture(img, "assetsRes/res/none.png");
  EXPECT_EQ(env.traceLines(), Lines{"Texture file assetsRes/res/none.png does not exist"});
  // The line says true although the image ends up hidden, so visibility has to be logged before it
  // is changed.
  EXPECT_EQ(env.consoleLines(), Lines{"true\timg:isVisible()___"});
  EXPECT_FALSE(img->isVisible());
  EXPECT_TRUE(marked());
  EXPECT_EQ(img->texture(), "old.png");

  loadExternalTexture(img, "assetsRes/res/none.png");  // already hidden: log lines only
  EXPECT_EQ(env.consoleLines(), (Lines{"true\timg:isVisible()___", "false\timg:isVisible()___"}));
  EXPECT_EQ(env.traceLines().size(), 2u);
  // The second miss finds the image hidden already and must leave the mark alone. Clearing it
  // would make the good load below take the image for one its owner hid.
  EXPECT_TRUE(marked());

  // A good load shows the image again only because of the mark, and then removes it.
  loadExternalTexture(img, "assetsRes/res/good.png");
  EXPECT_TRUE(img->isVisible());
  EXPECT_FALSE(marked());
  EXPECT_EQ(img->texture(), "assetsRes/res/good.png");
  EXPECT_EQ(img->textureSource(), engine::TextureSource::File);
  EXPECT_EQ(env.traceLines().size(), 2u);  // a good load logs nothing
}

TEST_F(Loaders, AnImageItsOwnerHidStaysHidden) {
  // The image is hidden before the first load, so the miss sets no mark, and the good load changes
  // the texture without showing it.
  img->setVisible(false);
  loadExternalTexture(img, "assetsRes/res/none.png");
  EXPECT_EQ(env.consoleLines(), Lines{"false\timg:isVisible()___"});
  EXPECT_FALSE(marked());
  loadExternalTexture(img, "assetsRes/res/good.png");
  EXPECT_FALSE(img->isVisible());
  EXPECT_EQ(img->texture(), "assetsRes/res/good.png");
}

TEST_F(Loaders, EmptyAndUnconfinedNamesAreMissing) {
  // The last name would lead to the existing good.png if ".." were resolved, so it must be refused
  // by its form and not by a lookup.
  for (const char* name : {"", "/etc/hosts", "assetsRes/res/../res/good.png"}) {
    engine::ImageView::Ptr fresh = engine::ImageView::create();
    loadExternalTexture(fresh, name);
    EXPECT_FALSE(fresh->isVisible()) << name;
    EXPECT_EQ(env.traceLines().back(), "Texture file " + std::string(name) + " does not exist");
  }
  loadExternalTexture(nullptr, "assetsRes/res/none.png");  // nothing to load into
  // Three lines, one for each name above: the null image returned without logging.
  EXPECT_EQ(env.traceLines().size(), 3u);
}

TEST_F(Loaders, ButtonImagesOnlyTraceAMissingFile) {
  loadExternalTextureNormal(btn, "assetsRes/res/none.png");
  loadExternalTexturePressed(btn, "assetsRes/res/none2.png");
  EXPECT_EQ(env.traceLines(), (Lines{"Texture file assetsRes/res/none.png does not exist",
                                     "Texture file assetsRes/res/none2.png does not exist"}));
  // Unlike an image, a button keeps its visibility and its old texture on a miss, and gets neither
  // a mark nor a console line.
  EXPECT_TRUE(env.consoleLines().empty());
  EXPECT_TRUE(btn->isVisible());
  EXPECT_FALSE(btn->hasValue(kHiddenMark));
  EXPECT_EQ(btn->normalTexture(), "n.png");
  EXPECT_EQ(btn->pressedTexture(), "p.png");

  loadExternalTextureNormal(btn, "assetsRes/res/good.png");
  loadExternalTexturePressed(btn, "assetsRes/res/other.png");
  EXPECT_EQ(btn->normalTexture(), "assetsRes/res/good.png");
  EXPECT_EQ(btn->pressedTexture(), "assetsRes/res/other.png");
  // Loading the normal and pressed images must leave the third one as it was.
  EXPECT_EQ(btn->disabledTexture(), "d.png");
}

TEST_F(Loaders, ThroughTheTable) {
  const auto& ui = HelperTable::get();
  EXPECT_TRUE(
      ui->call("loadExternalTexture", {Value(img), Value("assetsRes/res/none.png")}).empty());
  EXPECT_TRUE(marked());
  ui->call("loadExternalTextureNormal", {Value(btn), Value("assetsRes/res/good.png")});
  EXPECT_EQ(btn->normalTexture(), "assetsRes/res/good.png");
  ui->call("loadExternalTexturePressed", {Value(btn), Value("assetsRes/res/other.png")});
  EXPECT_EQ(btn->pressedTexture(), "assetsRes/res/other.png");
  // A button is not an image widget.
  EXPECT_THROW(ui->call("loadExternalTexture", {Value(btn), Value("assetsRes/res/good.png")}),
               Error);
}

}  // namespace
}  // namespace quorin::gameui
