#pragma once
// The tool-button pictures: the store of the current button size, the four
// looks of a button (normal, greyed when disabled, highlighted under the
// pointer, dimmed while pressed), the alternative pictures some buttons swap
// to, and the sizes and fonts of the play display that go with each size.
#include <QFont>
#include <QImage>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zv {

class PictureBox;

struct StoredPicture {
    QImage Picture;
    std::string ToolTip;
};

// The geometry a store hands to a control of the main window.
struct ControlTemplate {
    QImage Picture;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::string FontName;
    double FontSize = 0;
};

// What one of the two never-shown store forms carries: every button picture
// keyed by its command name with its tool tip, the thirteen alternatives,
// and the templates of the play display for this size.
class ToolPictureStore {
public:
    virtual ~ToolPictureStore() = default;
    std::map<std::string, StoredPicture> MainImageList;
    std::map<std::string, QImage> SwitchImageList;
    QImage BtnFrmFoldLeftImg, BtnFrmFoldRightImg;
    ControlTemplate PlayPosLbl, PlayStatusLbl, SpeedDispLbl;
    std::array<ControlTemplate, 3> TempoScaleImg;     // 0 the thin centre line, 1 forward, 2 reverse
    std::array<ControlTemplate, 3> TempoPointerImg;   // 1, 2

protected:
    // Draws every picture at w x h; tabH is the height of a fold strip.
    void Fill(int w, int h, int tabH);
};

class StorSmaBtnFrm : public ToolPictureStore {
public:
    StorSmaBtnFrm();
};

class StorBigBtnFrm : public ToolPictureStore {
public:
    StorBigBtnFrm();
};

// The names of the thirteen alternative pictures.
const std::array<const char*, 13>& SwitchPictureNames();

// Starts drawing the pictures of a button size (1 small, 2 large) on other
// threads while the windows are built; the store of that size takes them.
// FinishToolPictures waits for any not taken, so no drawing outlives a start.
void StartToolPictures(int32_t size);
void FinishToolPictures();

class ToolImgClass {
public:
    int32_t ToolButtonSize = 0;                  // 1 small, 2 large
    std::unique_ptr<ToolPictureStore> StoreFrm;
    int32_t ButtonPicWidth = 0;                  // 24 small, 32 large
    int32_t ButtonPicHeight = 0;                 // 18 small, 24 large
    int32_t ButtonPicTabHeight = 0;              // 20 small, 26 large

    void ChangePictureByIndex(int32_t BtnGrpNo, int32_t BtnIndex, const std::string& SwitchPicName);
    void ChangePictureByName(const std::string& BtnName, const std::string& SwitchPicName);
    // The last button carrying the name; both stay as they came when none does.
    void GetGrpNoAndBtnIndexByName(const std::string& BtnName, int32_t& BtnGrpNo, int32_t& BtnIndex) const;
    // A button's state is its command's: these enable and disable the command
    // of that name, and the panel repaints its button (a command that is not
    // built yet stays disabled).
    void ChangePictureToEnabledByName(const std::string& BtnName);
    void ChangePictureToDisabledByName(const std::string& BtnName);
    void SetToolButtonSize(int32_t NewSize);
    void ShowNormalPicture(int32_t BtnGrpNo, int32_t BtnIndex);
    void ShowToolTip(int32_t BtnGrpNo, int32_t BtnIndex);
    void ShowHiLightPicture(int32_t BtnGrpNo, int32_t BtnIndex);
    void ShowDimmedPicture(int32_t BtnGrpNo, int32_t BtnIndex);
    void ThisPictureHiLight(PictureBox& pic);
    void ThisPictureDimm(PictureBox& pic);

    // The picture a button shows now (null when there is no store or no such key).
    QImage ButtonPicture(const std::string& BtnName) const;

private:
    // Paints img at the button's place in its panel; nothing for a folded group
    // or a button the last paint did not place.
    void PaintAtButton(int32_t BtnGrpNo, int32_t BtnIndex, const QImage& img) const;
    // The look of a button that is shown at all: its group unfolded.
    bool Placed(int32_t BtnGrpNo, int32_t BtnIndex) const;
    void RecolorButtonPicture(const QImage& src, QImage& dst) const;
    QImage ButtonProcessPic0, ButtonProcessPic1;
};

extern ToolImgClass* ToolImg;

// The colour looks, pixel by pixel, rounding halves to even.
enum class PictureLook { HiLight, Dimmed, Greyed };
QRgb LookOf(QRgb c, PictureLook look);
QImage WithLook(const QImage& src, PictureLook look);

} // namespace zv
