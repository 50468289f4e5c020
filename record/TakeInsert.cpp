#include "record/TakeInsert.h"
#include "app/AppGlobals.h"
#include "app/TakeNotes.h"
#include "app/TimeText.h"
#include "dsp/ConvertBitFormat.h"
#include "edit/core/EditFrame.h"
#include "filecmds/FileTabsMod.h"
#include "platform/Dialogs.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileCarrBuffClass.h"
#include "storage/FileMemoClass.h"
#include "storage/FileRecords.h"
#include "storage/WoroFileBlockMod.h"
#include <algorithm>
#include <ctime>

namespace zv {

void TakeToFileBits(BlockCarrBuffClass& buf, int32_t takeBits, int32_t fileBits) {
    if (takeBits != 16 || fileBits != 8 || buf.WaveINos == 0) return;
    std::unique_ptr<BlockCarrBuffClass> out;
    int32_t to = 8;
    ConvertBitFormat(buf, 16, out, to, 0);
    if (out) buf = std::move(*out);
}

int64_t TakeDiskNeed(int64_t samples, int32_t channels, int32_t takeBits, int32_t fileBits, int64_t silenceSamples) {
    const int64_t copied = takeBits == 16 && fileBits == 8 ? samples : 0;
    return 2 * (copied + std::max<int64_t>(silenceSamples, 0)) * std::max(channels, 1);
}

int32_t NewFileWithTake(EditFrame& f, int32_t rate, int32_t bits, int32_t channels, BlockCarrBuffClass& L,
                        BlockCarrBuffClass& R) {
    int32_t no = 0;
    CreateFileRecord(no, rate, bits, channels, 1);
    CurrentFile = no;
    f.UseCurrentFile();
    // One channel takes the samples of whichever buffer holds them.
    BlockCarrBuffClass& only = L.WaveINos > 0 || channels == 2 ? L : R;
    BlockCarrBuffClass none;
    // Its one sample of silence is replaced by the take: no stray sample stays.
    f.Doc->WaveDataReplace(1, channels == 2 ? 0 : 1, channels == 2 ? L : only, channels == 2 ? R : none, f.Name,
                           true);
    return no;
}

TakeFilesHeld::TakeFilesHeld(std::vector<std::string> files) : Files(std::move(files)) {
    for (const std::string& f : Files) BlockFileHold(f);
}

TakeFilesHeld::~TakeFilesHeld() {
    for (const std::string& f : Files) BlockFileLetGo(f, !In);
}

namespace {

std::string StartedText(int64_t started) {
    const auto t = static_cast<std::time_t>(started);
    std::tm local{};
    if (started < 0 || !localtime_r(&t, &local)) return "an unknown time";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string LengthText(int64_t samples, int32_t rate) {
    return SecondsInWords(static_cast<float>(static_cast<double>(samples) / rate));
}

// Opens a claimed take as a new file with what its files hold now, never
// more: a file gone or cut short since it was offered is not made up with
// silence. False when it stays for another time or holds nothing ('opened' 0).
bool OpenClaimedTake(const TakeNote& take, int64_t& opened) {
    opened = -1;
    EditFrame frame("Record", {.NeedsFile = false});
    return frame.Run([&](EditFrame& f) {
        f.Busy();
        if (!f.CheckDisk(TakeDiskNeed(take.Samples, take.Channels, take.SampleBits, take.FileBits, 0))) return false;
        TakeFilesHeld held({take.Left, take.Right});
        FileCarrBuffClass left(take.Left);
        std::unique_ptr<FileCarrBuffClass> right;
        if (take.Channels == 2) right = std::make_unique<FileCarrBuffClass>(take.Right);
        const int32_t samples =
            std::min({left.WaveINos, right ? right->WaveINos : left.WaveINos, MaxRecordedSamples});
        opened = samples;
        if (samples <= 0) return false;
        BlockCarrBuffClass L, R;
        left.ReDimSize(samples);
        RecordedFileToBlocks(left, L);
        if (right) {
            right->ReDimSize(samples);
            RecordedFileToBlocks(*right, R);
        }
        TakeToFileBits(L, take.SampleBits, take.FileBits);
        TakeToFileBits(R, take.SampleBits, take.FileBits);
        NewFileWithTake(f, take.Rate, take.FileBits, take.Channels, L, R);
        held.Kept();
        return true;
    });
}

} // namespace

void OfferInterruptedTakes() {
    // Before any take is opened, while each file is still known as a take's.
    for (const TakeNote& take : TakesThatCannotBeOpened())
        MsgBox("A recording from a run that ended unexpectedly was found, but it cannot be opened: " + take.Unknown +
                   " (" + take.Path + ").\r\nIts files are kept in " + KeepTakeFiles(take) + ".",
               vbOKOnly | vbExclamation, AppTitle);
    for (TakeNote take : TakesToOffer()) {
        const std::string length = LengthText(take.Samples, take.Rate);
        const std::string started = StartedText(take.Started);
        const int answer = MsgBox("A recording from a run that ended unexpectedly was found (" + length + ", " +
                                      started + "). Open it?",
                                  vbYesNo | vbQuestion, AppTitle);
        if (answer != vbYes) {
            DropClaimedTake(take);
            continue;
        }
        int64_t opened = 0;
        if (!OpenClaimedTake(take, opened)) {
            // What is left of it stays with its note: kept past the run when it holds anything.
            if (opened == 0)
                MsgBox("The recording from " + started + " cannot be opened: its audio is missing (" +
                           FolderPart(take.Path) + ").",
                       vbOKOnly | vbExclamation, AppTitle);
            continue;
        }
        // Its files are the new file's blocks now.
        ForgetTake(take.Path);
        if (FileRecord* r = FileRecordAt(CurrentFile); r && r->WavBox) r->WavBox->MakeVisible();
        FileTabsRebuild();
        if (opened < take.Samples)
            MsgBox("The recording from " + started + " holds " + LengthText(opened, take.Rate) + " of the " + length +
                       " noted; the rest of its audio is missing.",
                   vbOKOnly | vbExclamation, AppTitle);
    }
}

} // namespace zv
