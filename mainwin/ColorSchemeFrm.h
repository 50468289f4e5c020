#pragma once
// The colour-scheme window: nine built-in schemes as previews, one chosen with
// OK. It is kept for the run: OK and Cancel only hide it, so the choice stays;
// its close box unloads it (next showing starts again at scheme 1).
#include "platform/qt/FormSeam.h"
#include <QImage>
#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

namespace zv {

class ColorSchemeFrm : public ModalForm {
    Q_OBJECT
public:
    explicit ColorSchemeFrm(QWidget* parent = nullptr);
    // When set before the load: a first-start choice without Cancel.
    bool FirstTime = false;
    int32_t ChosenSchemeNo = 1;

    std::array<QLabel*, 10> SchemePic{};   // 1..9
    QLabel* ChooseLbl = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer* MakPicTimer = nullptr;
    int32_t PreviewsDrawn = 0;

    void Form_Load();
    void MakPicTimer_Timer();
    void SchemePic_Click(int index);
    void OkBtn_Click();
    void CancelBtn_Click();
    void GetColorSchemeChosn(std::array<int32_t, 17>& colSchm) const;
    // The master picture: every element in the key colour of its slot.
    static const QImage& MasterPicture();
    // Scheme 'scheme' painted over the master picture; other pixels grey.
    static QImage DrawSchemePreview(const std::array<int32_t, 17>& scheme);
    // True when the close box unloaded it: the next showing loads it again.
    bool Unloaded = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

// The window for the run, loaded again after its close box.
ColorSchemeFrm& ColorSchemeForm();

} // namespace zv
