#pragma once
// Free-space check before an operation that may write much audio into the run
// folder. Adds what the block store may still have to write out to the
// operation's own need and compares it with the temporary drive's free space;
// when short, the window ChkDskSpcFrm asks the user (Ui().AskDiskSpace).
#include "app/UserInterface.h"
#include <cstdint>
#include <string>

namespace zv {

// Bytes the store may still write out: 2 x the lengths of kinds 2, 4 and 5.
int64_t DiskSpacePending();

// The state one timer tick gives the window.
struct DiskSpaceTickState {
    std::string TryAgainCaption;
    bool TryAgainEnabled = false;
    std::string Message;
    int32_t MessageColor = 0;   // Windows colour value
};
DiskSpaceTickState DiskSpaceStateFor(int64_t total, int64_t needed, int64_t freeBytes);

// A value label: bytes / 1048576 as "0.00" followed by " mb".
std::string DiskSpaceMbText(int64_t bytes);

// True when the operation may go on.
// Needed is in bytes; 64-bit so a long file's need never wraps.
bool DiskSpaceCheck(int64_t Needed);

// The question without the window: one message box with the same figures and
// the same rule (OK goes on while the rule allows it).
void AskDiskSpaceByMessage(DiskSpaceFigures& f);

} // namespace zv
