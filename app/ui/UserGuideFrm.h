#pragma once
// The guide window: one short tip, "I know this" and "Don't show this window".
// It exists only while ShowUserGuideTip shows a tip.
#include "platform/qt/FormSeam.h"
#include <cstdint>
#include <string>
#include <utility>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace zv {

// What the guide window's placement looks at, all in twips.
struct GuideGeometry {
    int32_t MainLeft = 0, MainTop = 0, MainWidth = 0, MainHeight = 0;
    int32_t MainInnerWidth = 0, MainInnerHeight = 0;
    int32_t ScreenWidth = 0, ScreenHeight = 0;
    int32_t Width = 0, Height = 0;   // the guide window's own size
};

// Left and top edge from the stored "left,top" text ("-1" for a part: the
// main window's inner corner; beyond the screen: centred on the main window).
std::pair<int32_t, int32_t> PlaceGuideWindow(const std::string& storedPos, const GuideGeometry& g);

class UserGuideFrm : public ModalForm {
    Q_OBJECT
public:
    explicit UserGuideFrm(QWidget* parent = nullptr);
    QFrame* ShowFrame = nullptr;
    QFrame* DummeyPic = nullptr;
    QLabel* GuideLbl = nullptr;
    QCheckBox* IKnowChk = nullptr;
    QCheckBox* DontShowChk = nullptr;
    QPushButton* OkBtn = nullptr;

    static constexpr int32_t WidthTwips = 6600;
    static constexpr int32_t HeightTwips = 2610;

    void Form_Load();
    void OkBtn_Click();
    // Leaving the window by any way: stores its position and applies the
    // "Don't show this window" box.
    void Form_QueryUnload();
    // ShowNewUserGuide follows the box; the setting is written only on a change.
    void ApplyDontShow();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace zv
