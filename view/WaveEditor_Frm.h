#pragma once
// The one editor window; it always shows the current file.
#include <QWidget>

class QLabel;

namespace zv {

class WaveEditor_Frm : public QWidget {
    Q_OBJECT
public:
    WaveEditor_Frm();
    // Lays out the window for its current size and redraws it.
    void ForcedFormResize();
    void SetCaption(const QString& caption);
    QLabel* CaptionLbl = nullptr;
protected:
    void paintEvent(QPaintEvent* e) override;
};

extern WaveEditor_Frm* WaveEditorForm;

} // namespace zv
