#pragma once
// " Choose format for loading a Raw/Snd/Binary file": the RAW reader asks the
// sample format here, since a headerless file tells nothing. OK and Cancel hide
// the window, so its choices stay for the next file of the run; the close box
// unloads it and the next use starts from the first-use choices.
#include "formats/OpenSaveClass.h"
#include "platform/qt/EntryForm.h"
#include <cstdint>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace zv {

class LoadRawFrm : public EntryForm {
    Q_OBJECT
public:
    explicit LoadRawFrm(QWidget* parent = nullptr);

    int32_t OtherFreqEntered = 0;   // the rate last entered with "Other"; 0 until then

    QRadioButton* FmtFreqOpn[4] = {};   // 11,025 / 22,050 / 44,100 / other
    QPushButton* FmtFreqOthBtn = nullptr;
    QRadioButton* FmtBitsOpn[3] = {};   // 1: 8 bits, 2: 16 bits
    QRadioButton* FmtChnOpn[3] = {};    // 1: mono, 2: stereo
    QComboBox* DataOffsetCmb = nullptr;
    // OkBtn, CancelBtn, HelpBtn (EntryForm).

    void FmtFreqOthBtn_Click();

    // What the reader takes from the controls.
    RawFormatChoice Choice() const;
    bool Unloaded() const { return unloaded_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool unloaded_ = false;
};

// The window of this run (loaded at first use), and the reader's question.
LoadRawFrm& LoadRawFrmInstance();
bool AskRawFormat(RawFormatChoice& choice);

} // namespace zv
