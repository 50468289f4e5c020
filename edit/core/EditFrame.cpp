#include "edit/core/EditFrame.h"
#include "app/FileHelpers.h"
#include "platform/CommandTrap.h"
#include "storage/DiskSpaceCheck.h"
#include <algorithm>

namespace zv {

EditFrame::EditFrame(std::string name, FrameOptions options) : Name(std::move(name)), Opt(std::move(options)) {}

EditFrame::~EditFrame() = default;

void EditFrame::UseCurrentFile(const std::string& undoName) { UseFile(CurrentFile, undoName); }

void EditFrame::UseFile(int32_t no, const std::string& undoName) {
    // The new file's announcements and undo group wait for the end as the
    // first one's do; those of a file left behind end now.
    EndFile();
    FileRecord* r = FileRecordAt(no);
    Rec = r && !r->IsFree && r->FileMemo ? r : nullptr;
    Doc = Rec ? Rec->FileMemo.get() : nullptr;
    if (!Doc) return;
    Batch.emplace(*Doc);
    Check.emplace(*Doc);
    Group.emplace(*Doc, undoName.empty() ? Name : undoName);
}

void EditFrame::EndFile() {
    Group.reset();
    Check.reset();
    Batch.reset();
}

bool EditFrame::Body(const std::function<bool(EditFrame&)>& body) {
    // The guards live inside the trap, so a fault puts the pointer and the bar
    // back before its message shows. The edits of one command form one undo
    // group, closed by the guard when a command stops before its last write-back.
    struct Ending {
        EditFrame& F;
        ~Ending() { F.Finish(); }
    } ending{*this};
    UseFile(Opt.FileNo != 0 ? Opt.FileNo : CurrentFile, {});
    if (!Doc && Opt.NeedsFile) return false;
    try {
        return body(*this);
    } catch (...) {
        // Whatever the command did to the document goes before the fault is shown.
        if (Check) Check->Restore();
        throw;
    }
}

void EditFrame::Finish() {
    Bar.reset();
    // The file's changes are announced as its batch ends; its view repaints
    // from them.
    EndFile();
    Pointer.reset();
}

bool EditFrame::Run(const std::function<bool(EditFrame&)>& body) {
    // A run-folder file is none of the user's: what can be acted on is the
    // temporary folder's disk and the room the command needs.
    auto run = [&] { return TellTempDiskFaults([&] { return Body(body); }, &DiskNeed); };
    if (!Opt.Traps) return run();
    return TrapOperation(Opt.ErrorTitle, run);
}

bool EditFrame::Confirm(int32_t mode) { return ConfirmSelection(Start, End, Channel, mode, Name); }

bool EditFrame::CheckDisk(int64_t bytes) {
    DiskNeed = std::max(DiskNeed, bytes);
    return DiskSpaceCheck(bytes);
}

bool EditFrame::CheckDiskForSelection(int32_t bytesPerSample) {
    const int64_t chans = (Left() ? 1 : 0) + (Right() ? 1 : 0);
    return CheckDisk(int64_t(bytesPerSample) * SelectionLength() * chans);
}

void EditFrame::Busy() {
    if (!Pointer) Pointer.emplace();
}

void EditFrame::Collect() { Collect(Start, End); }

void EditFrame::Collect(int32_t from, int32_t to) { Doc->WaveCollectData(from, to, Channel, L, R); }

void EditFrame::ShowProgress(int32_t color) {
    Bar.reset();
    Bar.emplace(color);
}

void EditFrame::RunStreams(const std::function<std::unique_ptr<ChannelStream>(int32_t chn)>& make, int32_t every,
                           float share) {
    StreamChannel run[2];
    std::unique_ptr<ChannelStream> streams[2];
    BlockCarrBuffClass results[2];
    BlockCarrBuffClass* targets[2] = {nullptr, nullptr};
    int64_t totals[2] = {0, 0};
    int count = 0;
    for (int32_t chn = 1; chn <= 2; ++chn) {
        if (chn == 1 ? !Left() : !Right()) continue;
        BlockCarrBuffClass& in = chn == 1 ? L : R;
        streams[count] = make(chn);
        run[count] = {&in, in.WaveINos, streams[count].get(), {&results[count]}};
        targets[count] = &in;
        totals[count] = in.WaveINos;
        ++count;
    }
    if (count == 0) return;
    const ProgressSpan span{Progress().CurrentProgress(), share};
    const int32_t bits = Doc && Doc->WavFmtBits == 8 ? 8 : 16;
    RunChannelStreams(run, count, bits, MultiplesProgress(span, every, totals, count));
    span.End();
    for (int c = 0; c < count; ++c) *targets[c] = std::move(results[c]);
}

void EditFrame::Replace(const std::string& undoName) { Doc->WaveDataReplace(Start, Channel, L, R, undoName, true); }

bool RunChannelCommand(const ChannelCommand& cmd) {
    EditFrame frame(cmd.Name, cmd.Options);
    return frame.Run([&](EditFrame& f) {
        if (!f.Confirm(cmd.SelectMode)) return false;
        if (!f.CheckDiskForSelection(cmd.BytesPerSample)) return false;
        f.Collect();
        if (cmd.Ask && !cmd.Ask(f)) return false;
        f.Busy();
        f.ShowProgress();
        f.RunStreams([&](int32_t chn) { return cmd.Step(f, chn); }, cmd.ProgressEvery);
        f.Replace(f.Name);
        return true;
    });
}

} // namespace zv
