/*
 * Checks the tool-button pictures: the per-pixel highlight, dimmed and greyed looks against worked
 * colour values, the small and large picture stores, and the window's picture swaps, name lookups,
 * tips and lit or dimmed picture boxes. The store tests compare every stored picture with the same
 * picture drawn alone by ToolArtwork on the test thread, so a difference caused by drawing on
 * several threads shows up as a mismatch. The fixture tests call OpenWindow before they touch
 * ToolImg, since the panels and stores they use come from the opened window.
 */
#include "tests/mainwin/ui/PanelTestSupport.h"
#include "mainwin/ToolArtwork.h"
#include <gtest/gtest.h>
#include <set>

using namespace zv;
using namespace zvtest;

namespace {

class ToolImages : public PanelFixture {};

// qRgb sets alpha to 255, so every expected colour in the table is opaque, like the store
// pictures.
QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

} // namespace

TEST(ToolImageLooks, WorkedPixels) {
    struct Case {
        QRgb In;
        PictureLook Look;
        QRgb Out;
    };
    // Each row fixes one exact output. The dimmed rows scale red and blue by 0.8 and green by
    // 0.85: white gives 204, 216.75 rounded to 217, and 204. The white HiLight row shows that a
    // brightened channel stops at 255.
    const std::vector<Case> cases = {
        {Rgb(255, 255, 255), PictureLook::HiLight, Rgb(255, 255, 255)},
        {Rgb(255, 255, 255), PictureLook::Dimmed, Rgb(204, 217, 204)},
        {Rgb(200, 100, 50), PictureLook::HiLight, Rgb(230, 120, 57)},
        {Rgb(200, 100, 50), PictureLook::Dimmed, Rgb(160, 85, 40)},
        {Rgb(200, 100, 50), PictureLook::Greyed, Rgb(158, 158, 158)},
        {Rgb(10, 0, 0), PictureLook::HiLight, Rgb(12, 0, 0)},      // 11.5 goes to 12
        {Rgb(0, 30, 0), PictureLook::Dimmed, Rgb(0, 26, 0)},       // 25.5 goes to 26
        // The grey of the recording cover: (M + A) / 2, halves to even.
        {Rgb(2, 0, 1), PictureLook::Greyed, Rgb(2, 2, 2)},
        {Rgb(1, 0, 0), PictureLook::Greyed, Rgb(0, 0, 0)},
        {Rgb(255, 255, 0), PictureLook::Greyed, Rgb(212, 212, 212)},
        {Rgb(255, 0, 0), PictureLook::Greyed, Rgb(170, 170, 170)},
        {Rgb(0, 0, 0), PictureLook::Greyed, Rgb(0, 0, 0)},
    };
    // On failure the message prints the input channels and the look's number, so the failing row
    // can be found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(LookOf(c.In, c.Look), c.Out) << qRed(c.In) << "," << qGreen(c.In) << "," << qBlue(c.In) << " look "
                                               << int(c.Look);
}

// Both stores hold every button and the thirteen alternatives, opaque, at
// their size, every picture different from every other.
TEST(ToolImageStores, EveryPictureIsThereOpaqueAndDistinct) {
    StorSmaBtnFrm small;
    StorBigBtnFrm large;
    for (ToolPictureStore* store : std::initializer_list<ToolPictureStore*>{&small, &large}) {
        // Small store pictures are 24 by 18 and large ones 32 by 24; the same sizes are passed to
        // ToolArtwork in the next test.
        const QSize size = store == &small ? QSize(24, 18) : QSize(32, 24);
        EXPECT_EQ(store->MainImageList.size(), 99u);
        EXPECT_EQ(store->SwitchImageList.size(), 13u);
        // Holds the raw pixel bytes of each picture checked so far; a failed insert means two
        // pictures are identical.
        std::set<QByteArray> seen;
        auto check = [&](const std::string& key, const QImage& img) {
            EXPECT_EQ(img.size(), size) << key;
            EXPECT_FALSE(img.hasAlphaChannel()) << key;
            // Converting to one format first makes equal pixels give equal bytes, whatever format
            // a picture was stored in.
            const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
            QByteArray bytes(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes());
            EXPECT_TRUE(seen.insert(bytes).second) << key << " looks like another picture";
        };
        for (const ToolButtonSpec& s : ToolButtonSpecs()) {
            ASSERT_TRUE(store->MainImageList.count(s.Name)) << s.Name;
            EXPECT_EQ(store->MainImageList.at(s.Name).ToolTip, s.ToolTip);
            check(s.Name, store->MainImageList.at(s.Name).Picture);
        }
        for (const char* name : SwitchPictureNames()) {
            // "Play Pause" is also the button's own picture.
            if (std::string(name) == "Play Pause") continue;
            check(name, store->SwitchImageList.at(name));
        }
        EXPECT_EQ(store->SwitchImageList.at("Play Pause"), store->MainImageList.at("Play Pause").Picture);
        // The fold strips are 8 wide and a little taller than the buttons: 20 against 18 small, 26
        // against 24 large.
        const int tab = store == &small ? 20 : 26;
        EXPECT_EQ(store->BtnFrmFoldLeftImg.size(), QSize(8, tab));
        EXPECT_EQ(store->BtnFrmFoldRightImg.size(), QSize(8, tab));
    }
    EXPECT_EQ(small.TempoScaleImg[1].Picture.size(), QSize(160, 7));
    EXPECT_EQ(large.TempoPointerImg[2].Picture.size(), QSize(5, 14));
    EXPECT_EQ(large.PlayPosLbl.FontSize, 20.25);
}

// The stores draw their pictures on several threads at once: each comes out
// pixel for pixel as the same picture drawn alone on this thread (text and
// antialiased strokes included), in every one of a few fillings.
TEST(ToolImageStores, PicturesDrawnTogetherAreThoseDrawnAlone) {
    // Fresh stores are built in each of three rounds, so drawing on several threads gets more than
    // one chance to produce a different picture.
    for (int round = 0; round < 3; ++round) {
        StorBigBtnFrm large;
        StorSmaBtnFrm small;
        for (ToolPictureStore* store : std::initializer_list<ToolPictureStore*>{&small, &large}) {
            const int w = store == &small ? 24 : 32, h = store == &small ? 18 : 24;
            for (const ToolButtonSpec& s : ToolButtonSpecs())
                ASSERT_EQ(store->MainImageList.at(s.Name).Picture, ToolArtwork::ButtonPicture(s.Name, w, h))
                    << s.Name << " at " << w << " round " << round;
            for (const char* name : SwitchPictureNames())
                ASSERT_EQ(store->SwitchImageList.at(name), ToolArtwork::SwitchPicture(name, w, h))
                    << name << " at " << w << " round " << round;
        }
    }
}

TEST_F(ToolImages, SwapsFindsAndTips) {
    OpenWindow(1000, 2);
    // A name no button carries: the store changes, nothing is painted.
    const QImage panel = PanelImage(2);
    // Swapping by a name that no button carries still writes that name's picture into the store,
    // but the panel stays the same.
    ToolImg->ChangePictureByName("No Such Button", "Play Gear3");
    EXPECT_EQ(ToolImg->ButtonPicture("No Such Button"), ToolImg->StoreFrm->SwitchImageList.at("Play Gear3"));
    EXPECT_EQ(PanelImage(2), panel);
    // g and i start at values no lookup is expected to give, so the lookup of an unknown name is
    // shown to leave both untouched.
    int32_t g = 7, i = 9;
    ToolImg->GetGrpNoAndBtnIndexByName("No Such Button", g, i);
    EXPECT_EQ(g, 7);
    EXPECT_EQ(i, 9);
    ToolImg->GetGrpNoAndBtnIndexByName("Play Speed", g, i);
    EXPECT_EQ(g, 10);
    EXPECT_EQ(i, 6);

    // A swapped picture keeps its button's tip; a size change starts from the store's own.
    ToolImg->ChangePictureByIndex(9, 7, "Play Continue");
    auto pause = PlaceOf("Play Pause");
    EXPECT_EQ(PanelImage(2).pixel(pause->Cell.center()),
              NormalLook("Play Pause").pixel(pause->Cell.center() - pause->Cell.topLeft()));
    EXPECT_EQ(ToolImg->StoreFrm->MainImageList.at("Play Pause").ToolTip, "Pause/Continue");
    // Changing the button size rebuilds the pictures, so the swapped-in picture does not carry
    // over.
    View_ToolBtnSize_Mnu_Click(1);
    EXPECT_NE(ToolImg->ButtonPicture("Play Pause"), ToolImg->StoreFrm->SwitchImageList.at("Play Continue"));

    // A button's tip goes only on its own panel; group 1 index 0, a fold strip, sets the tip on
    // both panels, and 0, 0 clears both.
    ToolImg->ShowToolTip(9, 1);
    EXPECT_EQ(Panel(2).toolTip(), "Play Selected");
    ToolImg->ShowToolTip(1, 0);
    EXPECT_EQ(Panel(1).toolTip(), "Fold/Unfold");
    EXPECT_EQ(Panel(2).toolTip(), "Fold/Unfold");
    ToolImg->ShowToolTip(0, 0);
    EXPECT_EQ(Panel(1).toolTip(), "");
    EXPECT_EQ(Panel(2).toolTip(), "");
}

TEST_F(ToolImages, APictureBoxLitOrDimmedTwiceLooksTheSame) {
    OpenWindow(1000, 2);
    PictureBox box;
    box.resize(10, 6);
    box.SetPicture([] {
        QImage img(10, 6, QImage::Format_RGB32);
        img.fill(qRgb(200, 100, 50));
        return img;
    }());
    // Lighting twice gives the single-highlight colour, so the look is worked out from the normal
    // picture and not from what is on screen.
    ToolImg->ThisPictureHiLight(box);
    ToolImg->ThisPictureHiLight(box);
    EXPECT_EQ(box.Image().pixel(3, 3), qRgb(230, 120, 57));
    ToolImg->ThisPictureDimm(box);
    EXPECT_EQ(box.Image().pixel(3, 3), qRgb(160, 85, 40));
    box.Cls();
    EXPECT_EQ(box.Image().pixel(3, 3), qRgb(200, 100, 50)) << "clearing the drawing shows the normal look";
}
