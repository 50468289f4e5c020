#pragma once
// Takes that outlive their run. A recording window notes each take it writes
// (a small "tmN.take" file beside the capture files in the run folder) and
// drops the note once the take is settled: inserted, cancelled or replaced by
// a new one. A run that ends with a take unsettled (killed, crashed, ended by
// the system while recording) leaves the note and the capture files behind
// when everything else goes; the next start's sweep of run folders takes such
// a take into its own run folder, in a folder of its own, and the program
// offers it.
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

struct TakeNote {
    std::string Left, Right;   // capture files: raw 16-bit samples of one channel each
    int32_t Rate = 0;
    int32_t Channels = 1;      // 1: Left only
    int32_t FileBits = 16;     // the bit depth of the file it was recorded for
    int32_t SampleBits = 16;   // 8: the values are 8-bit samples held in 16 bits
    int64_t Started = 0;       // seconds since the epoch
    // Read back from a folder: the whole frames every file used holds, and the note itself.
    int64_t Samples = 0;
    std::string Path;
};

// Writes the note of a take in the run folder: its path, or "" when it could
// not be written (that take is then not kept past the run).
std::string NoteTake(const TakeNote& take);
// The take is settled: its note goes (the files stay as they are) and the name is cleared.
void ForgetTake(std::string& notePath);

// The notes of a folder that name files really there, with their lengths;
// a note that names anything else is passed over.
std::vector<TakeNote> TakeNotesIn(const std::string& folder);

// Before a stale run folder is removed: each take noted in it (or in a take
// folder it holds) moves into this run's folder, in a folder of its own,
// without the rest. False when a take could not be moved, so the folder must stay.
bool ClaimTakes(const std::string& staleFolder);
// The takes claimed into this run's folder, waiting for the user's answer.
std::vector<TakeNote> TakesToOffer();
// A claimed take declined: its folder goes.
void DropClaimedTake(const TakeNote& take);

// At exit: the files of the run folder that its notes keep (the notes too).
std::vector<std::string> NotedTakeFiles(const std::string& folder);
// At exit: the take folders of the run folder whose take is settled.
std::vector<std::string> SettledTakeFolders(const std::string& folder);

} // namespace zv
