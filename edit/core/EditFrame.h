#pragma once
// The edit command frame: the one runner every command that changes the audio
// of the current file goes through. A command is its name, the selection it
// needs, its disk need, its parameters and what it does to one channel; the
// frame holds everything around that: the error trap (a fault is shown in a
// message box titled as the command says, and the command ends), the busy
// pointer and the progress bar (both put back on every path), the undo group
// the command's edits form, and one announcement of the document's changes
// when the command ends (FileMemoClass::ChangeBatch), from which the file's
// view redraws, once.
//
// A command that fails half way (a full disk, a failing device) changes
// nothing: the frame holds a FileMemoClass::Checkpoint over its edits and puts
// the document and its undo history back as they were before the fault is
// shown, with undo on or off. A failed write into the run folder is told as
// what the user can act on: the temporary folder's disk, the room the command
// needs there, and where another folder is chosen (TempDiskFaultText).
//
// Most commands are one call. A channel command collects the confirmed
// selection, runs its step over each chosen channel (left first) and puts the
// result back in place of the selection as one undo step named after it:
//
//   void FadeOutCommand() {
//       RunChannelCommand({
//           .Name = "Fade Out",                  // confirmation title, Debug key, undo name
//           .Step = [](EditFrame& f, int32_t chn) {
//               // any ChannelStream (dsp/ChannelStreams.h); GainRamp maps x to gain * x
//               return GainRampStream(1.0f, 0.0f, f.SelectionLength(), f.Doc->WavFmtBits);
//           },
//       });
//   }
//
// Parameters are asked by .Ask after the samples are collected (return false
// on Cancel: the command ends, nothing changed); .SelectMode is the
// ConfirmSelection mode (SelRange by default); .BytesPerSample the disk need
// per selected sample and processed channel (2 by default; 0 checks the
// blocks held in memory only); .Options.ErrorTitle the title of a fault's
// message ("" the program's title) and .Options.Traps false for a command
// that traps nothing itself. A step may make a result of another length: it
// then replaces the selection and lengthens or shortens the file.
//
// A command with a flow of its own (paste, trim, change size) runs its body
// inside the same guards and calls the steps it needs:
//
//   EditFrame f("Paste Insert");
//   f.Run([&](EditFrame& f) {
//       if (!f.Confirm(SelPoint)) return false;
//       f.Busy();
//       ... f.Doc->WaveDataInsert(f.Start, f.Channel, l, r, f.Name, true);
//       return true;
//   });
//
// Everything runs on the user-interface thread; one command at a time.
#include "app/ConfirmSelection.h"
#include "app/ProgressSeam.h"
#include "app/UserInterface.h"
#include "dsp/ChannelStreams.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zv {

inline constexpr int32_t FrameProgressColor = 8421376;   // teal

struct FrameOptions {
    bool Traps = true;          // a fault is caught and shown; false: it goes on to the caller
    std::string ErrorTitle;     // the fault's message box title; "" the program's title
    bool NeedsFile = true;      // false: runs with no file current (Paste New File)
    int32_t FileNo = 0;         // the file the command acts on; 0 the current file
};

class EditFrame {
public:
    explicit EditFrame(std::string name, FrameOptions options = {});
    ~EditFrame();
    EditFrame(const EditFrame&) = delete;
    EditFrame& operator=(const EditFrame&) = delete;

    // Runs body inside the guards; true when it returned true. With no file
    // current (and NeedsFile) nothing runs.
    bool Run(const std::function<bool(EditFrame&)>& body);

    // ---- what the steps leave -----------------------------------------------
    std::string Name;
    FileRecord* Rec = nullptr;      // the current file's record, until a new file is made
    FileMemoClass* Doc = nullptr;   // its document
    int32_t Start = 0, End = 0;     // the confirmed selection, from 1
    int32_t Channel = 0;            // 0 both, 1 left (or only), 2 right
    BlockCarrBuffClass L, R;        // the collected channels (the one not chosen stays empty)

    // ---- the steps ------------------------------------------------------------
    // ConfirmSelection with the frame's name; false: the command ends quietly.
    bool Confirm(int32_t mode);
    int32_t SelectionLength() const { return End - Start + 1; }
    bool Left() const { return Channel == 0 || Channel == 1; }
    bool Right() const { return Channel == 0 || Channel == 2; }
    // The disk check (its window speaks for itself when short). The room it
    // found needed is named if a write into the run folder fails later.
    bool CheckDisk(int64_t bytes);
    // bytesPerSample x the selection length x the channels chosen.
    bool CheckDiskForSelection(int32_t bytesPerSample);
    // The hourglass for the rest of the command, or until Idle (before a
    // question or a notice).
    void Busy();
    void Idle() { Pointer.reset(); }
    // The selection (or from..to) of the chosen channels into L and R.
    void Collect();
    void Collect(int32_t from, int32_t to);
    // The bar shown from 0 in the command's colour, hidden when the command ends.
    void ShowProgress(int32_t color = FrameProgressColor);
    // Runs make(chn) over L and/or R as the channel choice says (both at once);
    // each result replaces its buffer. The bar moves at every multiple of
    // 'every' samples fed, within 'share' from where it stands.
    void RunStreams(const std::function<std::unique_ptr<ChannelStream>(int32_t chn)>& make, int32_t every = 100000,
                    float share = 1.0f);
    // L and R in place of the selection, as one undo step named undoName.
    void Replace(const std::string& undoName);
    // A new file became current (Copy To New, Paste New File): the steps act on
    // it now, its edits one undo group named undoName ("" the frame's name).
    void UseCurrentFile(const std::string& undoName = {});

private:
    FrameOptions Opt;
    int64_t DiskNeed = 0;   // the most a disk check found needed; 0 none made
    std::optional<BusyPointerShown> Pointer;
    std::optional<ProgressShown> Bar;
    std::optional<FileMemoClass::ChangeBatch> Batch;
    std::optional<FileMemoClass::Checkpoint> Check;       // within Batch: a restore is never announced
    std::optional<FileMemoClass::UndoGroupGuard> Group;   // ends before Batch: its closing is announced in the batch
    void UseFile(int32_t no, const std::string& undoName);
    void EndFile();
    bool Body(const std::function<bool(EditFrame&)>& body);
    void Finish();
};

// The common shape: confirm, disk check, collect, ask, process each channel, replace.
struct ChannelCommand {
    std::string Name;
    int32_t SelectMode = SelRange;
    int32_t BytesPerSample = 2;
    std::function<bool(EditFrame&)> Ask;   // none: nothing to ask
    std::function<std::unique_ptr<ChannelStream>(EditFrame&, int32_t chn)> Step;
    int32_t ProgressEvery = 100000;
    FrameOptions Options;
};
bool RunChannelCommand(const ChannelCommand& cmd);

} // namespace zv
