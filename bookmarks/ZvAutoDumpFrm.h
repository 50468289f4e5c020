#pragma once
// The Auto Dump window: a forwards bookmark and its reversal bookmark of the
// current file become a dump that plays the forward passage and then the
// reversal at 100, 85 and 70 % speed, to be played through the playback
// server, saved as WAVE or MP3, and entered into the file's dump transcript.
// Modal; made on first use and only hidden when closed, so its choices and
// parts last the run. A part remembers the file it was read from: a dump is
// made only from parts of the current file, read since its audio last changed.
#include "bookmarks/core/AutoDumpMod.h"
#include "platform/qt/EntryForm.h"
#include "platform/Announcer.h"
#include "storage/FileEvents.h"
#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zv {

class TranscriptPanel;
struct FileRecord;

class ZvAutoDumpFrm : public EntryForm {
    Q_OBJECT
public:
    explicit ZvAutoDumpFrm(QWidget* parent = nullptr);

    // Chosen bookmarks (1..Count of the current file's list), 0 for none.
    int32_t BookmarkNoOrgRec = 0;
    int32_t BookmarkNoRever = 0;

    std::array<QComboBox*, 3> BokMrkCmb{};       // 1 forwards, 2 reversal
    std::array<QLineEdit*, 3> RemTxt{};          // 1, 2
    std::array<QCheckBox*, 3> ReverseItChk{};    // 1, 2
    QCheckBox* AutoChk = nullptr;
    std::array<QToolButton*, 21> PlayBtn{};      // 0 forwards, 1 100 %, 2 85 %, 3 70 %, 10 dump, 20 stop
    QToolButton* LoopChk = nullptr;
    std::array<QLabel*, 11> DurLbl{};            // 0..3, 10
    std::array<QPushButton*, 2> SaveBtn{};       // 0 WAV, 1 MP3
    TranscriptPanel* Frame1 = nullptr;
    QPushButton* CloseBtn = nullptr;   // the kit's Cancel, captioned Close; HelpBtn is the kit's

    // The parts as prepared, and the dump.
    const AudioPart& OrgPart() const { return Org.Part; }
    const AudioPart& RevPart() const { return Rev.Part; }
    const AudioPart& Rev85Part() const { return Rev85; }
    const AudioPart& Rev70Part() const { return Rev70; }
    const AudioPart& DumpPart() const { return Dump; }

    void FillUpForm();
    void PrepareForwardsPart();
    void PrepareReversalPart();
    void BuildDumpExample();
    void SaveAutoDumpOptions();

    void BokMrkCmb_Click(int Index);
    void RemTxt_Change(int Index);
    void ReverseItChk_Click(int Index);
    void AutoChk_Click();
    void LoopChk_Click();
    void PlayBtn_Click(int Index);
    void SaveBtn_Click(int Index);
    void AddBtn_Click();

    // The close box and Escape hide the window after storing its options.
    void reject() override;

private:
    struct Prepared {
        AudioPart Part;
        bool Ready = false;
        int32_t FileNo = 0;   // the file it was read from
    };
    // Reads bookmark no into p (the passage reversed when asked); on failure
    // the part is emptied and label shows "Not ready".
    bool PreparePart(int32_t no, int Index, Prepared& p);
    // The parts that go into a dump: of the current file, of one format.
    bool PartsAgree() const;
    void SaveDump(bool mp3);
    void Play(const AudioPart& part, int32_t bookmarkNo);
    void SetRemark(int Index, int32_t no);
    FileRecord* Current() const;

    Prepared Org, Rev;
    AudioPart Rev85, Rev70, Dump;
    bool DumpReady = false;
    bool CmbFilling = false;
    bool TxtFilling = false;
    std::string LastSaveName;   // the dump save dialog keeps its name
    Subscription Listening;
};

// The Auto Dump command: fills the window for the current file and shows it.
void ShowAutoDumpWindow();
// The window once made (nullptr before the first use).
ZvAutoDumpFrm* AutoDumpWindow();

} // namespace zv
