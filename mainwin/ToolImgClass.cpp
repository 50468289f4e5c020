/*
 * Draws and keeps the tool-button pictures and paints a button in the look that matches its state.
 * StartToolPictures draws one size's pictures on worker threads ahead of time. The store of that
 * size takes them through Fill, or draws its own when the size differs or none are waiting.
 * SetToolButtonSize builds the store and hands its geometry to the panel area. The Show methods
 * then read a picture from the store, recolour it pixel by pixel through LookOf, and paint it at
 * the cell the last panel paint recorded for the button, using ButtonProcessPic0 and
 * ButtonProcessPic1 as shared scratch images for the source and the result.
 */
#include "mainwin/ToolImgClass.h"
#include "mainwin/CommandTable.h"
#include "mainwin/ToolArtwork.h"
#include "mainwin/ToolBtnTable.h"
#include "mainwin/ToolPanel.h"
#include "platform/VbNum.h"
#include "platform/qt/PictureBox.h"
#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace zv {

ToolImgClass* ToolImg = nullptr;

// Fill stores alternative i from drawn element specs.size()+i, so the order here must match the
// order DrawToolPictures draws in.
const std::array<const char*, 13>& SwitchPictureNames() {
    static const std::array<const char*, 13> names = {
        "Play Pause", "Play Continue", "Play Loop Off", "Play Loop On", "Play Gear5",  "Play Gear1",  "Play Gear2",
        "Play Gear3", "Play Gear70",   "Play Gear80",   "Play Gear90",  "Play Gear100", "Play Gear110"};
    return names;
}

namespace {
// Every button picture and then every alternative, drawn at w x h.
std::vector<QImage> DrawToolPictures(int w, int h) {
    // About a hundred antialiased pictures are most of a start-up's drawing:
    // they are drawn on several threads (Qt draws text on images off the GUI
    // thread; each picture alone, so each comes out as on one thread).
    const std::vector<ToolButtonSpec>& specs = ToolButtonSpecs();
    const auto& switches = SwitchPictureNames();
    const size_t count = specs.size() + switches.size();
    // Element i is a button picture when i is below the spec count and an alternative after that.
    // Each slot is written by one thread only, so the vector needs no lock.
    std::vector<QImage> drawn(count);
    auto draw = [&](size_t i) {
        drawn[i] = i < specs.size() ? ToolArtwork::ButtonPicture(specs[i].Name, w, h)
                                    : ToolArtwork::SwitchPicture(switches[i - specs.size()], w, h);
    };
    // hardware_concurrency may report 0; the clamp turns that into 1, and it caps the count at 4
    // threads, the caller included.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::atomic<size_t> next{0};
    auto work = [&] {
        // fetch_add hands out each index once, so a thread that finishes early takes the next
        // undrawn picture instead of waiting on a fixed share.
        for (size_t i; (i = next.fetch_add(1)) < count;) draw(i);
    };
    std::vector<std::thread> helpers;
    // The caller draws too, so only threads-1 helpers start, and all of them are joined before the
    // vector is returned.
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
    return drawn;
}

struct PictureSize {
    int W, H, TabH;
};
// Any size other than 1 gets the large pictures; for example, 0 or 3 draws at 32 x 24 with fold
// strips 26 high.
PictureSize PictureSizeOf(int32_t size) { return size == 1 ? PictureSize{24, 18, 20} : PictureSize{32, 24, 26}; }

// The pictures StartToolPictures is drawing, and their size.
struct PicturesAhead {
    int W = 0, H = 0;
    std::future<std::vector<QImage>> Drawn;
};
PicturesAhead& Ahead() {
    static PicturesAhead a;
    return a;
}
} // namespace

void StartToolPictures(int32_t size) {
    // Waiting for any earlier batch first keeps at most one batch in flight, so W and H always
    // describe the future stored below.
    FinishToolPictures();
    const PictureSize s = PictureSizeOf(size);
    PicturesAhead& a = Ahead();
    a.W = s.W;
    a.H = s.H;
    a.Drawn = std::async(std::launch::async, DrawToolPictures, s.W, s.H);
}

void FinishToolPictures() {
    if (Ahead().Drawn.valid()) Ahead().Drawn.wait();
    Ahead().Drawn = {};
}

void ToolPictureStore::Fill(int w, int h, int tabH) {
    PicturesAhead& a = Ahead();
    std::vector<QImage> drawn;
    // The batch is used only when its size matches. get() leaves the future invalid, so a batch is
    // taken once, and a later store of the same size draws its own pictures here on the calling
    // thread.
    if (a.Drawn.valid() && a.W == w && a.H == h) drawn = a.Drawn.get();
    else drawn = DrawToolPictures(w, h);
    const std::vector<ToolButtonSpec>& specs = ToolButtonSpecs();
    const auto& switches = SwitchPictureNames();
    for (size_t i = 0; i < specs.size(); ++i) MainImageList[specs[i].Name] = {std::move(drawn[i]), specs[i].ToolTip};
    for (size_t i = 0; i < switches.size(); ++i) SwitchImageList[switches[i]] = std::move(drawn[specs.size() + i]);
    // The fold strips are 8 pixels wide and as tall as a tab.
    BtnFrmFoldLeftImg = ToolArtwork::FoldStrip(true, 8, tabH);
    BtnFrmFoldRightImg = ToolArtwork::FoldStrip(false, 8, tabH);
}

namespace {
ControlTemplate Label(int top, int height, const char* font, double size, int width = 0) {
    return {.Top = top, .Width = width, .Height = height, .FontName = font, .FontSize = size};
}
ControlTemplate Scale(int index, int height, int top) {
    return {.Picture = ToolArtwork::TempoScale(index, 160, height), .Top = top, .Width = 160, .Height = height};
}
ControlTemplate Pointer(int height, int top) {
    return {.Picture = ToolArtwork::TempoPointer(5, height), .Top = top, .Width = 5, .Height = height};
}
} // namespace

StorSmaBtnFrm::StorSmaBtnFrm() {
    const PictureSize s = PictureSizeOf(1);
    Fill(s.W, s.H, s.TabH);
    PlayPosLbl = Label(-1, 20, "Arial", 14.25);
    PlayStatusLbl = Label(3, 14, "Arial", 8.25);
    SpeedDispLbl = Label(0, 9, "Small Fonts", 5.25, 24);
    TempoScaleImg = {Scale(0, 4, 8), Scale(1, 7, 1), Scale(2, 7, 12)};
    // Element 0 stays empty so that pointer numbers 1 and 2 index the array directly, as they do
    // in the panel area.
    TempoPointerImg = {ControlTemplate{}, Pointer(9, 1), Pointer(9, 10)};
}

StorBigBtnFrm::StorBigBtnFrm() {
    const PictureSize s = PictureSizeOf(2);
    Fill(s.W, s.H, s.TabH);
    PlayPosLbl = Label(-3, 32, "Arial", 20.25);
    PlayStatusLbl = Label(6, 14, "Arial", 8.25);
    SpeedDispLbl = Label(0, 12, "Small Fonts", 6, 32);
    TempoScaleImg = {Scale(0, 4, 12), Scale(1, 10, 1), Scale(2, 10, 15)};
    TempoPointerImg = {ControlTemplate{}, Pointer(14, 0), Pointer(14, 14)};
}

// ---- colour looks ----------------------------------------------------------------------

QRgb LookOf(QRgb c, PictureLook look) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    // Each product is a double before it is rounded, halves to even.
    auto times = [](int v, double f, bool cap) {
        const int32_t x = CLng(v * f);
        return cap ? std::min(x, 255) : x;
    };
    // Worked: HiLight on (200, 220, 100) gives 200*1.15=230, then 220*1.2=264 capped to 255, then
    // 100*1.15=115. Dimmed needs no cap, because each of its factors is below 1.
    switch (look) {
    case PictureLook::HiLight:
        return qRgb(times(r, 1.15, true), times(g, 1.2, true), times(b, 1.15, true));
    case PictureLook::Dimmed:
        return qRgb(times(r, 0.8, false), times(g, 0.85, false), times(b, 0.8, false));
    case PictureLook::Greyed: {
        // Greyed mixes the brightest channel with the mean. For (90, 120, 151) the mean 361/3
        // rounds to 120, then (151+120)/2 = 135.5 rounds to even, 136, for all three channels.
        const int32_t avg = CLng((r + g + b) / 3.0);
        const int32_t v = std::min(CLng((std::max({r, g, b}) + avg) / 2.0), 255);
        return qRgb(v, v, v);
    }
    }
    // Reached only for a value outside the three looks, which keeps its colour.
    return c;
}

QImage WithLook(const QImage& src, PictureLook look) {
    // RGB32 gives each scan line one QRgb per pixel, which the loop rewrites in place on this
    // copy; src is left as it was.
    QImage out = src.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) line[x] = LookOf(line[x], look);
    }
    return out;
}

// ---- the class -------------------------------------------------------------------------

void ToolImgClass::SetToolButtonSize(int32_t NewSize) {
    ToolButtonSize = NewSize;
    // The old store is destroyed before the new one draws, so two full sets of pictures never
    // exist at once.
    StoreFrm.reset();
    if (NewSize == 1) StoreFrm = std::make_unique<StorSmaBtnFrm>();
    else StoreFrm = std::make_unique<StorBigBtnFrm>();
    const PictureSize s = PictureSizeOf(NewSize);
    ButtonPicWidth = s.W;
    ButtonPicHeight = s.H;
    ButtonPicTabHeight = s.TabH;
    // The scratch images take the new size; Pic1 starts as a Qt shared copy of Pic0 and is
    // replaced by the next Show call.
    ButtonProcessPic0 = QImage(ButtonPicWidth, ButtonPicHeight, QImage::Format_RGB32);
    ButtonProcessPic1 = ButtonProcessPic0;
    // Without a panel area, only the store and the sizes change here.
    if (ToolPanelArea* area = PanelArea()) area->ApplyStoreTemplates(*StoreFrm, ButtonPicTabHeight);
}

QImage ToolImgClass::ButtonPicture(const std::string& BtnName) const {
    if (!StoreFrm) return {};
    auto it = StoreFrm->MainImageList.find(BtnName);
    return it == StoreFrm->MainImageList.end() ? QImage() : it->second.Picture;
}

void ToolImgClass::ChangePictureByIndex(int32_t BtnGrpNo, int32_t BtnIndex, const std::string& SwitchPicName) {
    // The group must lie within both the fixed maximum and the table actually built; element 0 is
    // unused, and the table may still be empty.
    if (BtnGrpNo < 1 || BtnGrpNo > ToolBtnGroupsMax || BtnGrpNo >= static_cast<int32_t>(ToolBtnGroups.size())) return;
    const ToolBtnGroup& g = ToolBtnGroups[BtnGrpNo];
    if (BtnIndex < 1 || BtnIndex > g.ButtonCount) return;
    ChangePictureByName(g.Buttons[BtnIndex].BtnName, SwitchPicName);
}

void ToolImgClass::ChangePictureByName(const std::string& BtnName, const std::string& SwitchPicName) {
    if (!StoreFrm) return;
    auto sw = StoreFrm->SwitchImageList.find(SwitchPicName);
    if (sw == StoreFrm->SwitchImageList.end()) return;
    // The key keeps its tool tip; only the picture changes.
    StoredPicture& stored = StoreFrm->MainImageList[BtnName];
    stored.Picture = sw->second;
    int32_t g = 0, i = 0;
    // The g == 0 test ends the outer loop after the first match, so the first button carrying the
    // name is repainted. GetGrpNoAndBtnIndexByName reports the last one instead.
    for (int32_t gg = 1; gg < static_cast<int32_t>(ToolBtnGroups.size()) && g == 0; ++gg)
        for (int32_t b = 1; b <= ToolBtnGroups[gg].ButtonCount; ++b)
            if (ToolBtnGroups[gg].Buttons[b].BtnName == BtnName) {
                g = gg;
                i = b;
                break;
            }
    // A name that no button carries only updates the store.
    if (g != 0) ShowNormalPicture(g, i);
}

void ToolImgClass::GetGrpNoAndBtnIndexByName(const std::string& BtnName, int32_t& BtnGrpNo, int32_t& BtnIndex) const {
    for (int32_t g = 1; g < static_cast<int32_t>(ToolBtnGroups.size()); ++g)
        for (int32_t b = 1; b <= ToolBtnGroups[g].ButtonCount; ++b)
            if (ToolBtnGroups[g].Buttons[b].BtnName == BtnName) {
                BtnGrpNo = g;
                BtnIndex = b;
            }
}

// The button greys through the command's changed signal, which the panel area watches; nothing is
// painted here.
void ToolImgClass::ChangePictureToEnabledByName(const std::string& BtnName) { Commands().SetEnabled(BtnName, true); }
void ToolImgClass::ChangePictureToDisabledByName(const std::string& BtnName) { Commands().SetEnabled(BtnName, false); }

bool ToolImgClass::Placed(int32_t BtnGrpNo, int32_t BtnIndex) const {
    if (!StoreFrm || BtnGrpNo < 1 || BtnGrpNo >= static_cast<int32_t>(ToolBtnGroups.size())) return false;
    const ToolBtnGroup& g = ToolBtnGroups[BtnGrpNo];
    // A folded group counts as not placed, so no look is painted for its buttons.
    return g.Visible && BtnIndex >= 1 && BtnIndex <= g.ButtonCount;
}

void ToolImgClass::PaintAtButton(int32_t BtnGrpNo, int32_t BtnIndex, const QImage& img) const {
    int x = 0, y = 0;
    PictureBox* panel = ToolButtonPlace(BtnGrpNo, BtnIndex, x, y);
    if (!panel) return;
    panel->PaintPicture(img, x, y);
}

void ToolImgClass::RecolorButtonPicture(const QImage& src, QImage& dst) const { dst = WithLook(src, PictureLook::Greyed); }

void ToolImgClass::ShowNormalPicture(int32_t BtnGrpNo, int32_t BtnIndex) {
    if (!Placed(BtnGrpNo, BtnIndex)) return;
    const ToolBtnInfo& b = ToolBtnGroups[BtnGrpNo].Buttons[BtnIndex];
    // A disabled button leaves its source in Pic0 and its greyed copy in Pic1. An enabled one
    // paints the stored picture and leaves Pic0 from an earlier call.
    if (b.Disabled) {
        ButtonProcessPic0 = ButtonPicture(b.BtnName);
        RecolorButtonPicture(ButtonProcessPic0, ButtonProcessPic1);
    } else {
        ButtonProcessPic1 = ButtonPicture(b.BtnName);
    }
    PaintAtButton(BtnGrpNo, BtnIndex, ButtonProcessPic1);
}

void ToolImgClass::ShowHiLightPicture(int32_t BtnGrpNo, int32_t BtnIndex) {
    // Disabled buttons stay greyed: the hover look is skipped for them.
    if (!Placed(BtnGrpNo, BtnIndex) || ToolBtnGroups[BtnGrpNo].Buttons[BtnIndex].Disabled) return;
    ButtonProcessPic0 = ButtonPicture(ToolBtnGroups[BtnGrpNo].Buttons[BtnIndex].BtnName);
    ButtonProcessPic1 = WithLook(ButtonProcessPic0, PictureLook::HiLight);
    PaintAtButton(BtnGrpNo, BtnIndex, ButtonProcessPic1);
}

void ToolImgClass::ShowDimmedPicture(int32_t BtnGrpNo, int32_t BtnIndex) {
    // As with the hover look, a disabled button shows no pressed look.
    if (!Placed(BtnGrpNo, BtnIndex) || ToolBtnGroups[BtnGrpNo].Buttons[BtnIndex].Disabled) return;
    ButtonProcessPic0 = ButtonPicture(ToolBtnGroups[BtnGrpNo].Buttons[BtnIndex].BtnName);
    ButtonProcessPic1 = WithLook(ButtonProcessPic0, PictureLook::Dimmed);
    PaintAtButton(BtnGrpNo, BtnIndex, ButtonProcessPic1);
}

void ToolImgClass::ShowToolTip(int32_t BtnGrpNo, int32_t BtnIndex) {
    ToolPanelArea* area = PanelArea();
    if (!area) return;
    // Group 0 means the pointer is over no cell, so the tips of both panels are cleared.
    if (BtnGrpNo == 0) {
        area->SetPanelToolTip(1, "");
        area->SetPanelToolTip(2, "");
        return;
    }
    // Index 0 is a fold strip. Its tip is set on both panels because either panel may hold it.
    if (BtnIndex == 0) {
        area->SetPanelToolTip(1, "Fold/Unfold");
        area->SetPanelToolTip(2, "Fold/Unfold");
        return;
    }
    if (!StoreFrm || BtnGrpNo < 1 || BtnGrpNo >= static_cast<int32_t>(ToolBtnGroups.size())) return;
    const ToolBtnGroup& g = ToolBtnGroups[BtnGrpNo];
    if (BtnIndex < 1 || BtnIndex > g.ButtonCount) return;
    auto it = StoreFrm->MainImageList.find(g.Buttons[BtnIndex].BtnName);
    // Only the panel that holds the button gets its tip.
    if (it != StoreFrm->MainImageList.end()) area->SetPanelToolTip(g.PanelNo, it->second.ToolTip);
}

namespace {
// Shows a picture box's own picture in a look: its drawing is cleared first,
// so a second call does not brighten or darken further.
void ShowPictureInLook(PictureBox& pic, PictureLook look) {
    pic.Cls();
    // copy() gives a separate image to recolour, apart from whatever PaintPicture then draws into
    // the box.
    const QImage own = pic.Image().copy();   // ButtonSizeProcessPic
    pic.PaintPicture(WithLook(own, look), 0, 0);
}
} // namespace

void ToolImgClass::ThisPictureHiLight(PictureBox& pic) { ShowPictureInLook(pic, PictureLook::HiLight); }
void ToolImgClass::ThisPictureDimm(PictureBox& pic) { ShowPictureInLook(pic, PictureLook::Dimmed); }

} // namespace zv
