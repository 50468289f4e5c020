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
    int64_t Started = 0;       // seconds since the epoch; read back, -1 when the note's is not a time
    // Read back from a folder: the whole frames every file used holds, and the note itself.
    int64_t Samples = 0;
    std::string Path;
    // Read back: why the take cannot be opened ("" when it can): its note
    // cannot be read, or its format cannot be known from it. Its files are
    // kept, never deleted unasked: those it names that hold bytes, or, when
    // it names none that can be known, every file of its folder.
    std::string Unknown;
    std::vector<std::string> Files;
};

// Writes the note of a take in the run folder: its path, or "" when it could
// not be written (that take is then not kept past the run).
std::string NoteTake(const TakeNote& take);
// The take is settled: its note goes (the files stay as they are) and the name is cleared.
void ForgetTake(std::string& notePath);

// The notes of a folder that name capture files of their own that hold bytes,
// with their lengths, and the notes that cannot be read (Unknown). A note that
// names no such file (none, itself, another note, a file of another note or
// of another folder) is passed over: it has no audio to open or to keep.
// Line ends of either kind, a byte-order mark and a key given twice alike are
// taken as they come.
std::vector<TakeNote> TakeNotesIn(const std::string& folder);

// Before a stale run folder is removed: each take noted in it (or in a take
// folder it holds) moves into this run's folder, in a folder of its own,
// without the rest. False when a take could not be moved, so the folder must stay.
bool ClaimTakes(const std::string& staleFolder);
// The takes claimed into this run's folder, waiting for the user's answer.
std::vector<TakeNote> TakesToOffer();
// The takes claimed into this run's folder that cannot be opened (Unknown).
std::vector<TakeNote> TakesThatCannotBeOpened();
// Moves the files kept for such a take out of the run folder, into a folder
// of its own beside the run folders that no start removes; that folder, or
// the one they are in when they could not be moved (they outlive the run there).
std::string KeepTakeFiles(const TakeNote& take);
// A claimed take declined: its files go, and its folder once it is empty.
// Other takes of that folder stay.
void DropClaimedTake(const TakeNote& take);

// At exit: the files of the run folder that its notes keep (the notes too).
std::vector<std::string> NotedTakeFiles(const std::string& folder);
// At exit: the take folders of the run folder whose take is settled.
std::vector<std::string> SettledTakeFolders(const std::string& folder);

} // namespace zv
