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
    // The play keys of the editor: Space plays, replays or stops; U turns the
    // play round; back-quote (or tilde) plays the selection.
    void Form_KeyDown(int KeyCode, int Shift);
    void Form_KeyPress(int KeyAscii);
protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

extern WaveEditor_Frm* WaveEditorForm;

} // namespace zv
