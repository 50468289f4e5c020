/*
 * Checks free space on the temporary drive before an operation that may write much audio.
 * DiskSpaceCheck adds what the store may still write out (DiskSpacePending) to the operation's own
 * need and goes on at once when free space is larger. Otherwise it hands the figures to
 * Ui().AskDiskSpace, whose answer comes back in ButtonClicked, where 1 means go on.
 * DiskSpaceStateFor is the rule any asker applies, and AskDiskSpaceByMessage applies it with a
 * message box.
 */
#include "storage/DiskSpaceCheck.h"
#include "app/FileHelpers.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "storage/WoroFileBlockMod.h"

namespace zv {

void AskDiskSpaceByMessage(DiskSpaceFigures& f) {
    // The state comes from the total need, the operation's own need and the free space. For
    // example, with a total of 300 MB, a need of 100 MB and 200 MB free, the total is not below
    // the free space but the need is, so the result is "Try again": enabled, with the risky
    // warning.
    DiskSpaceTickState st = DiskSpaceStateFor(f.DiskSpaceNeeded0, f.DiskSpaceNeeded2, f.DiskSpaceAvailable);
    std::string text = st.Message + "\r\nTotal Needed: " + DiskSpaceMbText(f.DiskSpaceNeeded0) +
                       "\r\nActual available: " + DiskSpaceMbText(f.DiskSpaceAvailable);
    // When the rule forbids going on, only OK is offered and the answer is always no, so
    // DiskSpaceCheck returns false.
    if (!st.TryAgainEnabled) {
        MsgBox(text, vbOKOnly, " Disk Free Space:");
        f.ButtonClicked = 0;
        return;
    }
    f.ButtonClicked = MsgBox(text, vbOKCancel, " Disk Free Space:") == vbOK ? 1 : 0;
}

int64_t DiskSpacePending() {
    int64_t sum = 0;
    // Block indices run from 1 to BlocksCount() inclusive, and only the memory, original-file and
    // silence kinds add to the sum.
    for (int32_t i = 1; i <= BlocksCount(); ++i) {
        BlockKind k = Blocks[i].Kind;
        if (k == BlkMemory || k == BlkOrgFile || k == BlkSilence) sum += Blocks[i].Length;
    }
    return 2 * sum;
}

DiskSpaceTickState DiskSpaceStateFor(int64_t total, int64_t needed, int64_t freeBytes) {
    // Strict comparisons: space equal to the need counts as short.
    if (total < freeBytes) return {"Ok, Continue", true, "Free space is enough, try again now.", 65280};
    if (needed < freeBytes) return {"Try again", true, "Free space is not enough, trying now is risky.", 255};
    return {"Can not continue", false, "Disk free space available is not sufficient for this operation.", 0};
}

std::string DiskSpaceMbText(int64_t bytes) {
    // Uses 1048576 bytes to the mb, so 3145728 bytes shows as "3.00 mb".
    return Format(static_cast<double>(bytes) / 1048576.0, "0.00") + " mb";
}

bool DiskSpaceCheck(int64_t Needed) {
    DiskSpaceFigures f;
    f.DiskSpaceNeeded1 = DiskSpacePending();
    f.DiskSpaceNeeded2 = Needed;
    f.DiskSpaceNeeded0 = f.DiskSpaceNeeded1 + f.DiskSpaceNeeded2;
    f.DiskSpaceAvailable = GetFreeDiskSpace();
    // The strict comparison matches DiskSpaceStateFor: free space exactly equal to the need goes
    // on to the question.
    if (f.DiskSpaceAvailable > f.DiskSpaceNeeded0) return true;
    // Reset so that a window closed without an answer counts as no.
    f.ButtonClicked = 0;
    Ui().AskDiskSpace(f);
    return f.ButtonClicked == 1;
}

} // namespace zv
