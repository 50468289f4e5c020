#pragma once
// A recorded take into documents: the capture's 16-bit values into the bit
// depth of the file they go to, a take (or a part of one) as a new file, and
// the takes an earlier run left unsettled, offered at start-up.
#include <cstdint>
#include <string>
#include <vector>

namespace zv {

class BlockCarrBuffClass;
class EditFrame;

// A 16-bit take going into an 8-bit file is converted as bit-format changes convert.
void TakeToFileBits(BlockCarrBuffClass& buf, int32_t takeBits, int32_t fileBits);
// The disk the take's insertion needs beyond the capture files it adopts:
// the converted copy of a 16-bit take for an 8-bit file, and the silences.
int64_t TakeDiskNeed(int64_t samples, int32_t channels, int32_t takeBits, int32_t fileBits, int64_t silenceSamples);
// A new never-saved file in the given format holding L (and R for two
// channels) as one undo step named "Record"; it becomes the current file and
// the frame's steps act on it. Its number.
int32_t NewFileWithTake(EditFrame& f, int32_t rate, int32_t bits, int32_t channels, BlockCarrBuffClass& L,
                        BlockCarrBuffClass& R);

// The capture files of a take on their way into a document: adopted, they
// become block files of the store, held meanwhile so that no purge or new
// block file of the insertion deletes them. An insertion that fails (a full
// disk met after the space check) hands them back whole when this goes, so
// the take is there for another try. Kept() once the take is in: its files
// are the document's then.
class TakeFilesHeld {
public:
    explicit TakeFilesHeld(std::vector<std::string> files);
    ~TakeFilesHeld();
    TakeFilesHeld(const TakeFilesHeld&) = delete;
    TakeFilesHeld& operator=(const TakeFilesHeld&) = delete;
    void Kept() { In = true; }

private:
    std::vector<std::string> Files;
    bool In = false;
};

// "A recording from a run that ended unexpectedly was found ... Open it?" for
// each take the start-up found: Yes opens it as a new file in the recording's
// format, No deletes it.
void OfferInterruptedTakes();

} // namespace zv
