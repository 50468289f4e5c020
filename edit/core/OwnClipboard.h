#pragma once
// The program's own clipboard. Copied audio is not put on the system clipboard
// as samples: the copied channels stay as block lists in this instance, their
// lists go to "InfoLeft.dat" and "InfoRight.dat" in the program folder, and a
// seven-field text on the system clipboard says that a clip exists, its format,
// which instance made it (a random identifier) and the folder of the two
// files. A paste in the same instance duplicates the blocks it holds; a paste
// in another running instance rebuilds the clip from the two files, reading
// the samples of the other instance's block files into its own store.
//
// What another instance left is outside input: the text's fields, each info
// file's size (read a piece at a time, never whole) and count, every entry's
// file (a block file of a run folder of this program, or an openable audio
// file), offset and length against that file, and the summed lengths against
// the stated length are checked before any block is made. A failure shows
// ClipNotFoundText and changes nothing, here or on the system clipboard.
//
// An info file also records what identified each file its list names when the
// clip was copied (device, inode, size, modification and change times): a
// file saved, replaced or written to since then would give other audio than
// was copied, so such a paste is refused with ClipSourceChangedText. A list
// written before the change times were kept is compared without them.
//
// The info files are private to the user, and go when this instance withdraws
// its clip at exit.
#include "platform/Paths.h"
#include "storage/BlockCarrBuffClass.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class FileMemoClass;

inline constexpr const char* OwnClipMarker = "KorvantaWaveEditorClip";
inline constexpr const char* ClipNotFoundText = "No Waveform found (or invalid data) in Clipboard";
inline constexpr const char* ClipNotFoundTitle = "Get Wave Form from Clipboard Failed";
// The refusal of a clip whose audio file changed after the copy (same title).
std::string ClipSourceChangedText(const std::string& changedFile);
inline constexpr int32_t ClipProgressColor = 25600;   // dark green

// The clip text's fields 1 to 6.
struct OwnClipFields {
    std::string ChannelsText;   // field 1 as written ("1" or "2")
    int32_t Channels = 0;
    int32_t Length = 0;         // samples per channel
    int32_t Bits = 0;
    int32_t Rate = 0;
    int32_t ClipId = 0;         // the number after "ClipPointer:"
    std::string Folder;         // program folder of the instance that made it
};

// "KorvantaWaveEditorClip,2,44100,16,22050,ClipPointer:123,/folder".
std::string OwnClipTextMake(const OwnClipFields& f);
// False for another program's text or a field out of range: channels 1 or 2,
// a length of at least 1, 8 or 16 bits, a rate from 1000 to 200000 Hz.
// Numbers are their fields' leading numbers, rounded halves to even. The
// folder is everything after the sixth comma, so a folder with a comma in its
// path still names its files.
bool OwnClipTextParse(const std::string& text, OwnClipFields& out);

// An info file: the block list (element 0 its last index) and, after it, the
// identities of the files the list names, in the order it first names them,
// then their change times (which older lists lack).
struct ClipInfo {
    std::vector<int32_t> List;
    std::vector<FileIdentity> Sources;
    bool ChangeTimes = false;
};
// The bytes of an info file for the list, with its files as they are now; a
// file the list names that is missing raises a VbError.
std::string ClipInfoBytes(const std::vector<int32_t>& list);
// The count and the identities must fit the file's size; bytes after them
// (left by an earlier, longer clip) are ignored.
bool ReadClipInfoFile(const std::string& path, ClipInfo& info);

enum class ClipListCheck { Fits, Damaged, SourceChanged };
// Fits when every entry of the list names a block file in a run folder of
// this program or an openable audio file, lies inside that file, follows the
// one before it without a gap, the lengths add up to statedLength, and every
// file is the one the copy recorded. SourceChanged puts the first file that
// is not into *changed. Each file is looked at once, however many entries
// name it.
ClipListCheck CheckClipList(const ClipInfo& info, int32_t statedLength, std::string* changed = nullptr);

// ---- the clip this instance holds ----------------------------------------------------
// 0: none. Equal to the identifier on the clipboard while this instance holds
// that clip (made it, or pasted and so adopted it).
extern int32_t ClipPointer;
// The clip's channels; a one-channel clip is in the left one, the right unset.
extern std::unique_ptr<BlockCarrBuffClass> ClipBufferLeft;
extern std::unique_ptr<BlockCarrBuffClass> ClipBufferRight;

// Makes the clip from the collected buffers of channel choice chn (0 both,
// 1 left or only, 2 right) of a file of the given bits and rate.
bool CopyToOwnClipboard(int32_t chn, int32_t bits, int32_t rate, BlockCarrBuffClass& left, BlockCarrBuffClass& right);
// Private duplicates of the clip laid out for channel choice chn. With a
// target document, a rate that differs is asked about and the clip's depth is
// converted to the target's; without one (a new file in the clip's format)
// neither happens. A buffer a layout leaves out stays null.
bool PasteFromOwnClipboard(std::unique_ptr<BlockCarrBuffClass>& left, std::unique_ptr<BlockCarrBuffClass>& right,
                           int32_t chn, const FileMemoClass* target);
// The clip text's format fields only.
bool GetOwnClipboardInfo(int32_t& Rate, int32_t& Bits, int32_t& Channels, int32_t& Length);
// At exit: when the system clipboard names this instance's clip it is cleared
// and the program folder's info files are removed (no clip names them any
// more); the clip is let go of in any case.
void ClearOwnClipboard();

// A clip sample converted for a file of the other depth: 8 to 16 bits times
// 255 (127 gives 32385), 16 to 8 bits divided by 256, halves to even, 128
// stored as 127.
int16_t ClipSample8To16(int16_t v);
int16_t ClipSample16To8(int16_t v);

} // namespace zv
