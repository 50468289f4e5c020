/*
 * Holds one audio document as two channels, each an ordered list of store blocks placed by their
 * WavePos, and edits it by splitting, duplicating and removing blocks rather than by copying
 * samples. Reading (single samples, buffers, collecting into carriers) walks those lists. Insert,
 * delete and replace change the lists, record undo steps that keep the removed blocks, move
 * floating bookmarks, and end in FinishEdit, which pads the shorter channel with silence and
 * announces the change. ChangeBatch holds notices back until its outermost instance ends,
 * UndoGroupGuard closes a group of edits left open, and Checkpoint saves lists, block places,
 * format, history size and bookmarks so a failed command can be put back. Undo replays the newest
 * group of steps in reverse under such a checkpoint.
 */
#include "storage/FileMemoClass.h"
#include "app/AppGlobals.h"
#include "app/FileHelpers.h"
#include "app/ProgressSeam.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/ScopedFlag.h"
#include "platform/VbError.h"
#include "storage/FileRecords.h"
#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

namespace zv {

namespace {

// Values handed to ProgressShown while collecting (CollectData) and while undoing (UndoGroup).
constexpr int32_t ProgressCollectColor = 25600;
constexpr int32_t ProgressUndoColor = 16711680;

// WorkChn selects channels: 0 both, 1 left only, 2 right only; any other value selects neither.
bool UsesLeft(int32_t WorkChn) { return WorkChn == 0 || WorkChn == 1; }
bool UsesRight(int32_t WorkChn) { return WorkChn == 0 || WorkChn == 2; }

// Saturates instead of wrapping, e.g. 2147483000 + 1000 gives 2147483647.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A channel may hold at most 2^31 - 1 samples: an edit that would pass it is
// refused before anything changes.
bool RefuseTooLong(int64_t newLength) {
    // Exactly INT32_MAX still passes; callers add in 64 bits, so the sum itself cannot wrap before
    // this test.
    if (newLength <= INT32_MAX) return false;
    MsgBox("Error - The audio would be longer than a channel can hold (2147483647 samples)", vbOKOnly);
    return true;
}

// For UndoFormat the pos, chn and len slots carry the old bits, channels and frequency instead
// (see WaveDataChangeFmt and UndoGroup).
UndoInfo NewStep(UndoKind kind, const std::string& name, bool isLast, int32_t pos, int32_t chn, int32_t len) {
    UndoInfo step;
    step.Kind = kind;
    step.UndoName = name;
    step.IsLastOperation = isLast;
    step.PosStart = pos;
    step.WorkChn = chn;
    step.Length = len;
    return step;
}

// The removed blocks of a channel go into a delete step.
void GiveBlocks(OneBased<int32_t>& list, std::vector<int32_t>&& removed) {
    // removed keeps the unused slot 0 that DeleteChannel puts first, the form FromSlotZero takes.
    list = OneBased<int32_t>::FromSlotZero(std::move(removed));
}

// Zero and negative entries are skipped; callers pass from = 1 for lists whose slot 0 is a
// placeholder.
void FreeAllOf(const std::vector<int32_t>& blocks, size_t from = 0) {
    for (size_t i = from; i < blocks.size(); ++i)
        if (blocks[i] > 0) BlockFree(blocks[i]);
}

// places must be sorted by block number; searching with (b, INT32_MIN) lands on the first pair for
// b whatever its WavePos, so only the block number decides.
bool SortedHas(const std::vector<std::pair<int32_t, int32_t>>& places, int32_t b) {
    auto it = std::lower_bound(places.begin(), places.end(), std::make_pair(b, INT32_MIN));
    return it != places.end() && it->first == b;
}

} // namespace


// E.g. undoCount 5 with releasedUpTo 5 means every step was released and gives "Undo [Nothing]",
// disabled.
UndoMenuState UndoMenuStateFor(bool undoOn, int32_t undoCount, int32_t releasedUpTo, const std::string& newestName) {
    if (!undoOn) return {"Undo [Off]", false};
    if (undoCount <= releasedUpTo) return {"Undo [Nothing]", false};
    return {"Undo [" + newestName + "]", true};
}

namespace {
// Shared by all documents: each new one takes the next serial, so a Handle can tell a document
// from a later one placed in the same file record.
std::atomic<uint64_t> DocumentsMade{0};
}

// PadBlockLength_ is fixed here from StoreBlockLength and caps the length of the silence blocks
// ChannelLengthsEqualize adds.
FileMemoClass::FileMemoClass() : Serial_(++DocumentsMade), PadBlockLength_(StoreBlockLength()) {}

// Keeps the record number only when that record owns this very document, else a plain pointer;
// with the number, Get can notice the document was closed.
FileMemoClass::Handle::Handle(FileMemoClass& doc) : Serial(doc.Serial_) {
    const FileRecord* r = FileRecordAt(doc.ThisMonkNo);
    if (r && r->FileMemo.get() == &doc) FileNo = doc.ThisMonkNo;
    else Loose = &doc;
}

// A loose document is returned as is; a registered one only while its record is in use and holds a
// document with the same serial.
FileMemoClass* FileMemoClass::Handle::Get() const {
    if (Loose) return Loose;
    const FileRecord* r = FileRecordAt(FileNo);
    FileMemoClass* doc = r && !r->IsFree ? r->FileMemo.get() : nullptr;
    return doc && doc->Serial_ == Serial ? doc : nullptr;
}

// Skipped once the block store is gone, as releasing touches Blocks. An open checkpoint ends first
// so its set-aside blocks are freed, then everything is released without notices.
FileMemoClass::~FileMemoClass() {
    if (!BlockStoreAlive()) return;
    try {
        if (Saved_) EndCheckpoint();
        ReleaseAll(false);
    } catch (...) {
        // A file fault while releasing must not leave a destructor.
    }
}

// Samples and Format notices bump SamplesRevision_ even while held. While a batch is open each
// kind becomes one bit of HeldChanges_, and sample ranges merge through Widened so one later
// notice covers all of them. Otherwise the document's own listeners hear it first, then the global
// file events when the document has a record number.
void FileMemoClass::Announce(FileChange what, int32_t Channel, int32_t From, int32_t To) const {
    FileEvent e{ThisMonkNo, what, Channel, From, To};
    if (what == FileChange::Samples || what == FileChange::Format) ++SamplesRevision_;
    if (Held_ > 0) {
        // One bit per FileChange value, taken from its number.
        const uint32_t bit = 1u << static_cast<int>(what);
        // The first Samples notice of a batch is kept as is; later ones widen it.
        if (what == FileChange::Samples) HeldSamples_ = (HeldChanges_ & bit) ? Widened(HeldSamples_, e) : e;
        HeldChanges_ |= bit;
        return;
    }
    Events_.Announce(e);
    if (ThisMonkNo >= 1) FileEvents().Announce(e);
}

// Batches nest through Held_: only the end of the outermost one sends the notices.
FileMemoClass::ChangeBatch::ChangeBatch(FileMemoClass& doc) : Doc(doc) { ++doc.Held_; }

FileMemoClass::ChangeBatch::~ChangeBatch() {
    // Doc is a Handle, so a document closed during the batch reads as null and is left alone.
    FileMemoClass* doc = Doc.Get();
    if (!doc || --doc->Held_ > 0) return;
    // Cleared before announcing, and Held_ is already zero, so the Announce calls below go out
    // instead of being held again.
    uint32_t held = std::exchange(doc->HeldChanges_, 0u);
    // Also when the batch ends on a fault: what did change is announced.
    try {
        // Bits go lowest first, so notices follow FileChange order: held 0b101 announces values 0
        // and 2.
        for (int w = 0; held != 0; ++w, held >>= 1)
            if (held & 1u) {
                const FileChange what = static_cast<FileChange>(w);
                if (what == FileChange::Samples)
                    doc->Announce(what, doc->HeldSamples_.Channel, doc->HeldSamples_.From, doc->HeldSamples_.To);
                else doc->Announce(what);
            }
    } catch (...) {
    }
}

// Steps are recorded only with the undo option on and undo not switched off for a replay.
bool FileMemoClass::Recording() const { return UndoOptionON && !SwitchUndoOff; }

// The document length is the longer channel; the padding in FinishEdit is what makes both equal.
void FileMemoClass::UpdateLength() { WavWaveINos = std::max(Chn[1].Length, Chn[2].Length); }

// ---- reading ---------------------------------------------------------------------

namespace {
// Linear search of a list (slot 0 unused) for the block whose range WavePos..WavePos+Length-1
// holds pos; a position in no block, such as 0 or past the end, reads as 0.
int16_t ReadAt(const std::vector<int32_t>& list, int32_t pos) {
    for (size_t i = 1; i < list.size(); ++i) {
        const BlockInfo& b = Blocks[list[i]];
        if (b.WavePos <= pos && pos < int64_t(b.WavePos) + b.Length) return BlockReadSample(list[i], pos);
    }
    return 0;
}
} // namespace

int16_t FileMemoClass::WaveL(int32_t WPosition) const { return ReadAt(Chn[1].List, WPosition); }

int16_t FileMemoClass::WaveR(int32_t WPosition) const {
    // A mono document reads its right channel as silence.
    if (WavFmtChannel != 2) return 0;
    return ReadAt(Chn[2].List, WPosition);
}

// Buffers are 1-based: element k holds sample from+k-1. The range is clipped to 1..WavWaveINos,
// and an empty range leaves both buffers at size 1. E.g. FromPos 0, ToPos 3 in a 10-sample file
// gives 1..3 and buffers of 4.
void FileMemoClass::WaveCollectBuff(int32_t FromPos, int32_t ToPos, int32_t WorkChn, std::vector<int16_t>& WavBuffL,
                                    std::vector<int16_t>& WavBuffR) {
    WavBuffL.assign(1, 0);
    WavBuffR.assign(1, 0);
    int32_t from = std::max(FromPos, 1), to = std::min(ToPos, WavWaveINos);
    if (from > to) return;
    auto fill = [&](const Channel& ch, std::vector<int16_t>& out) {
        // Plus one for the inclusive range and one for the unused slot 0.
        out.assign(static_cast<size_t>(to - from) + 2, 0);
        for (size_t i = 1; i < ch.List.size(); ++i) {
            int32_t b = ch.List[i];
            int64_t s = Blocks[b].WavePos, e = s + Blocks[b].Length - 1;
            if (e < from || s > to) continue;
            // a..z is this block's overlap with from..to: a block 5..14 with from 10, to 20 gives
            // 10..14.
            int32_t a = static_cast<int32_t>(std::max<int64_t>(s, from)), z = static_cast<int32_t>(std::min<int64_t>(e, to));
            // Silence reads as the zeros already there.
            if (Blocks[b].Kind == BlkSilence) continue;
            // After loading, memory blocks are copied straight from Samples at index a - WavePos;
            // other kinds read the range from their file.
            BlockLoadToMemory(b);
            const BlockInfo& blk = Blocks[b];
            if ((blk.Kind == BlkMemory || blk.Kind == BlkMemAndFile) && !blk.Samples.empty())
                std::copy_n(blk.Samples.begin() + (a - blk.WavePos), z - a + 1, out.begin() + (a - from + 1));
            else
                BlockReadRange(b, a, z, out.data() + (a - from + 1));
        }
    };
    if (UsesLeft(WorkChn)) fill(Chn[1], WavBuffL);
    if (UsesRight(WorkChn) && WavFmtChannel == 2) fill(Chn[2], WavBuffR);
}

void FileMemoClass::QuickBuffGet(int32_t FromPos, int32_t BuffSz, int32_t WorkChn, std::vector<int16_t>& QBuffL,
                                 std::vector<int16_t>& QBuffR) const {
    // QBuffR is always sized, QBuffL only when the left channel is selected; a negative BuffSz
    // counts as zero. Element 1 holds sample FromPos.
    size_t n = static_cast<size_t>(std::max(BuffSz, 0));
    QBuffR.assign(n + 1, 0);
    if (UsesLeft(WorkChn)) QBuffL.assign(n + 1, 0);
    if (n == 0) return;
    // Both channels are read together, so frames lying in place in the opened
    // file are read once.
    const Channel* chans[2];
    std::vector<int16_t>* outs[2];
    int count = 0;
    if (UsesLeft(WorkChn)) {
        chans[count] = &Chn[1];
        outs[count++] = &QBuffL;
    }
    if (UsesRight(WorkChn)) {
        chans[count] = &Chn[2];
        outs[count++] = &QBuffR;
    }
    // Each view gets the list's data and its block count, the list size less the unused slot.
    BlockListView views[2];
    for (int c = 0; c < count; ++c)
        views[c] = {chans[c]->List.data(), static_cast<int32_t>(chans[c]->List.size()) - 1};
    std::vector<ChannelStretch> stretches;
    // The n positions from FromPos are cut into stretches, each read in one call for all selected
    // channels.
    ChannelStretches(views, count, FromPos, static_cast<int64_t>(n), stretches);
    for (const ChannelStretch& st : stretches) {
        int16_t* at[2] = {nullptr, nullptr};
        // Adding st.From - FromPos + 1 puts the stretch at its place in the 1-based buffers.
        for (int c = 0; c < count; ++c) at[c] = outs[c]->data() + 1 + (st.From - FromPos);
        ChannelStretchRead(st, count, at);
    }
}

// Copies the part of each block lying in FromPos..ToPos into a new block (BlockCopyPart gives 0
// when none does) and hands all copies to the carrier at once. For playback the copy and its
// source are also written to file unless silent. Progress runs from base to base + share across
// the list.
void FileMemoClass::CollectChannel(const Channel& ch, int32_t FromPos, int32_t ToPos, bool forPlay, float base,
                                   float share, BlockCarrBuffClass& out, ProgressShown& progress) {
    std::vector<int32_t> got(1, 0);
    int32_t count = static_cast<int32_t>(ch.List.size()) - 1;
    try {
        for (int32_t i = 1; i <= count; ++i) {
            int32_t src = ch.List[i];
            int32_t n = BlockCopyPart(src, FromPos, ToPos);
            if (n != 0) {
                got.push_back(n);
                if (forPlay && Blocks[n].Kind != BlkSilence) BlockWriteToFile(n);
                if (forPlay && Blocks[src].Kind != BlkSilence) BlockWriteToFile(src);
            }
            progress.Set(base + share * static_cast<float>(i) / static_cast<float>(count));
        }
        out.BuffBlocksPutFresh(got);
    } catch (...) {
        // The carrier did not take them: they have no other owner.
        FreeAllOf(got, 1);
        throw;
    }
}

void FileMemoClass::CollectData(int32_t FromPos, int32_t ToPos, int32_t WorkChn, BlockCarrBuffClass& FileObL,
                                BlockCarrBuffClass& FileObR, bool forPlay) {
    // The carriers are reset first, so an empty or out-of-range request leaves two empty carriers.
    FileObL = BlockCarrBuffClass();
    FileObR = BlockCarrBuffClass();
    ProgressShown progress(ProgressCollectColor);
    int32_t from = std::max(FromPos, 1), to = std::min(ToPos, WavWaveINos);
    if (WavWaveINos == 0 || from > to) return;
    // With both channels each gets half the bar: left 0..0.5, right 0.5..1.
    float share = WorkChn == 0 ? 0.5f : 1.0f;
    if (UsesLeft(WorkChn)) CollectChannel(Chn[1], from, to, forPlay, 0.0f, share, FileObL, progress);
    if (UsesRight(WorkChn) && WavFmtChannel == 2)
        CollectChannel(Chn[2], from, to, forPlay, WorkChn == 0 ? 0.5f : 0.0f, share, FileObR, progress);
}

void FileMemoClass::WaveCollectData(int32_t FromPos, int32_t ToPos, int32_t WorkChn, BlockCarrBuffClass& FileObL,
                                    BlockCarrBuffClass& FileObR) {
    CollectData(FromPos, ToPos, WorkChn, FileObL, FileObR, false);
}

void FileMemoClass::WaveCollectData_ForPlay(int32_t FromPos, int32_t ToPos, int32_t WorkChn,
                                            BlockCarrBuffClass& FileObL, BlockCarrBuffClass& FileObR) {
    CollectData(FromPos, ToPos, WorkChn, FileObL, FileObR, true);
}

// ---- edit primitives ------------------------------------------------------------

// Only a block strictly containing P is cut; the first part takes its place in
// the list, the second goes to the end.
void FileMemoClass::SplitAt(Channel& ch, int32_t P) {
    for (size_t i = 1; i < ch.List.size(); ++i) {
        int32_t b = ch.List[i];
        int64_t s = Blocks[b].WavePos;
        // A P at a block's start or outside every block cuts nothing, as a boundary is already
        // there. E.g. a block at 100 of length 50 with P 120 becomes 100..119 and 120..149.
        if (s < P && P < s + Blocks[b].Length) {
            int32_t first = 0, second = 0;
            BlockKind kind = Blocks[b].Kind;
            if (kind == BlkOrgFile || kind == BlkSilence) {
                // Two ranges of the same file (or two silences): nothing is read
                // or held in memory, so an edit costs the same in a file of any length.
                int32_t start = Blocks[b].WavePos;
                int32_t last = static_cast<int32_t>(s + Blocks[b].Length - 1);
                first = BlockCopyPart(b, start, P - 1);
                try {
                    second = BlockCopyPart(b, P, last);
                } catch (...) {
                    // Only the first copy exists yet; freeing it leaves the channel as it was.
                    BlockFree(first);
                    throw;
                }
                // Each part's WavePos is set to its place in the channel.
                Blocks[first].WavePos = start;
                Blocks[second].WavePos = P;
            } else {
                BlockSplit(b, P, first, second);
            }
            // A zero block means no split was made, and the list stays untouched.
            if (first == 0 || second == 0) return;
            ch.List[i] = first;
            // The list is not kept in position order; readers find blocks by WavePos.
            ch.List.push_back(second);
            // Drop, not free: an open checkpoint may still need the original block.
            Drop(b);
            return;
        }
    }
}

// Blocks at or after P move right by the carrier length, and the duplicates, placed from 1 in the
// carrier, move to start at P. E.g. P 101, length 30: a block at 101 goes to 131, a duplicate at 1
// goes to 101.
void FileMemoClass::InsertChannel(Channel& ch, int32_t P, const BlockCarrBuffClass& carrier) {
    int32_t len = carrier.WaveINos;
    // Duplicates first: should the store fail half way, the document is untouched.
    std::vector<int32_t> dups;
    dups.reserve(static_cast<size_t>(carrier.BlockCount()));
    try {
        for (int32_t i = 1; i <= carrier.BlockCount(); ++i) dups.push_back(BlockDuplicate(carrier.BlockList[i]));
        // The split comes before any shift so no block straddles P.
        SplitAt(ch, P);
    } catch (...) {
        FreeAllOf(dups);
        throw;
    }
    for (size_t i = 1; i < ch.List.size(); ++i) {
        BlockInfo& b = Blocks[ch.List[i]];
        if (b.WavePos >= P) b.WavePos += len;
    }
    for (int32_t d : dups) {
        Blocks[d].WavePos += P - 1;
        ch.List.push_back(d);
    }
    ch.Length += len;
}

// Cuts at P and P+n so whole blocks lie in the range, then sorts blocks into removed, rebased to
// start at 1, or kept; kept blocks after the range move left by n. E.g. P 101, n 50: a removed
// block at 121 becomes 21, a kept one at 151 becomes 101. Both lists carry an unused slot 0.
std::vector<int32_t> FileMemoClass::DeleteChannel(Channel& ch, int32_t P, int32_t n) {
    int64_t end = int64_t(P) + n;
    SplitAt(ch, P);
    // A cut at Length+1 or beyond would find no block to split.
    if (end <= ch.Length) SplitAt(ch, static_cast<int32_t>(end));
    std::vector<int32_t> removed(1, 0), kept(1, 0);
    int64_t removedLen = 0;
    for (size_t i = 1; i < ch.List.size(); ++i) {
        int32_t b = ch.List[i];
        if (P <= Blocks[b].WavePos && Blocks[b].WavePos < end) {
            Blocks[b].WavePos = Blocks[b].WavePos - P + 1;
            removedLen += Blocks[b].Length;
            removed.push_back(b);
        } else {
            kept.push_back(b);
        }
    }
    for (size_t i = 1; i < kept.size(); ++i) {
        BlockInfo& b = Blocks[kept[i]];
        if (b.WavePos >= end) b.WavePos -= n;
    }
    ch.List = std::move(kept);
    ch.Length -= static_cast<int32_t>(removedLen);
    return removed;
}

// With withView the step also keeps the record's selection and view, which UndoGroup restores from
// the group's lowest step. Returns the new step's index.
int32_t FileMemoClass::AddStep(UndoInfo step, bool withView) {
    if (withView) {
        if (FileRecord* r = FileRecordAt(ThisMonkNo)) {
            step.SelStart = r->View.SelStart;
            step.SelEnd = r->View.SelEnd;
            step.ViewStart = r->View.ViewStart;
            step.ViewLength = r->View.ViewLength;
        }
    }
    UndoSteps_.Add(std::move(step));
    return UndoSteps_.Count();
}

// Bookmarks move only when every channel is edited (or the document is not stereo), not during a
// replace, and not during undo replay, which handles bookmarks itself.
bool FileMemoClass::MovesBookmarks(int32_t WorkChn) const {
    return !ReplaceActive && (WorkChn == 0 || WavFmtChannel != 2) && !SwitchUndoOff;
}

// The end of every insert and delete: lengths brought up to date and, at the
// group's last step, the channels padded to one length and the menu set.
void FileMemoClass::FinishEdit(const std::string& UndoName, bool IsLastOperation, int32_t Channel, int32_t From) {
    // Taken before padding so the notice covers the old and the new end: a delete at 50 shrinking
    // 200 samples to 150 announces 50..200.
    const int32_t lengthBefore = WavWaveINos;
    const int32_t otherBefore = Channel == 1 ? Chn[2].Length : Channel == 2 ? Chn[1].Length : 0;
    NoteEdit(IsLastOperation);
    UpdateLength();
    if (IsLastOperation) {
        ChannelLengthsEqualize(UndoName);
        UndoInfoUpdateMenu();
    }
    UpdateLength();
    DataChanged = true;
    // Padding the other channel touched it too.
    const int32_t otherAfter = Channel == 1 ? Chn[2].Length : Channel == 2 ? Chn[1].Length : 0;
    // Padding changed the other channel, so both channels are announced.
    if (otherAfter != otherBefore) Channel = 0;
    Announce(FileChange::Samples, Channel, std::max(From, 1), std::max({lengthBefore, WavWaveINos, From}));
}

// Undo's own replay (and a reader's fill) runs with undo switched off and
// belongs to no command's group.
void FileMemoClass::NoteEdit(bool closesGroup) {
    if (SwitchUndoOff) return;
    ++Edits_;
    // A closing edit clears GroupOpen_, any other opens it for UndoGroupGuard to close.
    GroupOpen_ = !closesGroup;
}

// What a closing edit does at its end, for a group whose last edit did not close it.
void FileMemoClass::CloseGroup(const std::string& UndoName, int32_t stepsBefore) {
    GroupOpen_ = false;
    // Only a step the group added after the guard started, and not released, is made the named
    // closing step.
    if (Recording() && UndoCount() > std::max(stepsBefore, UndoReleasedUpTo_)) {
        UndoInfo& newest = UndoSteps_[UndoCount()];
        newest.IsLastOperation = true;
        newest.UndoName = UndoName;
    }
    ChannelLengthsEqualize(UndoName);
    UpdateLength();
    UndoInfoUpdateMenu();
    Announce(FileChange::Samples);
}

// Remembers history size and edit count at entry; guards nest through Guards_.
FileMemoClass::UndoGroupGuard::UndoGroupGuard(FileMemoClass& doc, std::string UndoName)
    : Doc(doc), Name(std::move(UndoName)), StepsBefore(doc.UndoCount()), EditsBefore(doc.Edits_) {
    ++doc.Guards_;
}

FileMemoClass::UndoGroupGuard::~UndoGroupGuard() {
    // A document closed while the command ran has no group left to close.
    FileMemoClass* doc = Doc.Get();
    // Nothing to close when an inner guard ends, when no edit ran, or when the last edit closed
    // the group itself.
    if (!doc || --doc->Guards_ > 0 || doc->Edits_ == EditsBefore || !doc->GroupOpen_) return;
    // Also while an exception passes: what can be closed is.
    try {
        doc->CloseGroup(Name, StepsBefore);
    } catch (...) {
    }
}

// Every selected channel is checked before anything changes, so a refusal leaves the document as
// it was. The step records the left carrier's length unless only the right channel is used.
bool FileMemoClass::WaveDataInsert(int32_t PosStart, int32_t WorkChn, const BlockCarrBuffClass& FileObL,
                                   const BlockCarrBuffClass& FileObR, const std::string& UndoName,
                                   bool IsLastOperation) {
    int32_t maxLen = 0;
    for (int32_t c = 1; c <= 2; ++c) {
        if (c == 1 ? !UsesLeft(WorkChn) : !UsesRight(WorkChn)) continue;
        const BlockCarrBuffClass& carrier = c == 1 ? FileObL : FileObR;
        if (RefuseTooLong(int64_t(Chn[c].Length) + carrier.WaveINos)) return false;
        maxLen = std::max(maxLen, Chn[c].Length);
    }
    // P is clamped to the longest selected channel, then to each channel's own end: PosStart 500
    // with channels of 300 and 200 inserts at 301 on the left and 201 on the right.
    int32_t P = std::clamp(PosStart, 1, maxLen + 1);
    if (UsesLeft(WorkChn)) InsertChannel(Chn[1], std::min(P, Chn[1].Length + 1), FileObL);
    if (UsesRight(WorkChn)) InsertChannel(Chn[2], std::min(P, Chn[2].Length + 1), FileObR);
    int32_t len = WorkChn == 2 ? FileObR.WaveINos : FileObL.WaveINos;
    int32_t index = 0;
    if (Recording()) {
        index = AddStep(NewStep(UndoInsert, IsLastOperation ? UndoName : std::string(), IsLastOperation, P, WorkChn, len),
                        true);
    }
    // With index 0 (not recording) bookmarks move without being saved to a step.
    if (MovesBookmarks(WorkChn)) BookmarksOpenRange(P, len, index);
    FinishEdit(UndoName, IsLastOperation, WorkChn, P);
    return true;
}

bool FileMemoClass::WaveDataDelete(int32_t PosStart, int32_t WorkChn, int32_t DeleteLen, const std::string& UndoName,
                                   bool IsLastOperation) {
    // The range is kept inside the chosen channels.
    int32_t maxLen = 0;
    if (UsesLeft(WorkChn)) maxLen = std::max(maxLen, Chn[1].Length);
    if (UsesRight(WorkChn)) maxLen = std::max(maxLen, Chn[2].Length);
    int32_t P = std::max(PosStart, 1);
    // n is clipped to what lies from P to the end of the longest selected channel: PosStart 90,
    // DeleteLen 50 in 100 samples gives 11; a negative DeleteLen gives 0.
    int32_t n = static_cast<int32_t>(std::clamp<int64_t>(DeleteLen, 0, std::max<int64_t>(int64_t(maxLen) - P + 1, 0)));
    std::vector<int32_t> removedL(1, 0), removedR(1, 0);
    if (UsesLeft(WorkChn)) removedL = DeleteChannel(Chn[1], P, n);
    try {
        if (UsesRight(WorkChn)) removedR = DeleteChannel(Chn[2], P, n);
    } catch (...) {
        // The left part is out of the document already; keep it undoable.
        if (Recording()) {
            // Recorded as an open left-only step, as the right channel did not change.
            UndoInfo step = NewStep(UndoDelete, "", false, P, 1, n);
            GiveBlocks(step.DelBlocksL, std::move(removedL));
            AddStep(std::move(step), true);
        } else {
            DropAll(removedL, 1);
        }
        NoteEdit(false);
        UpdateLength();
        DataChanged = true;
        Announce(FileChange::Samples);
        throw;
    }
    int32_t index = 0;
    if (Recording()) {
        UndoInfo step = NewStep(UndoDelete, IsLastOperation ? UndoName : std::string(), IsLastOperation, P, WorkChn, n);
        GiveBlocks(step.DelBlocksL, std::move(removedL));
        GiveBlocks(step.DelBlocksR, std::move(removedR));
        index = AddStep(std::move(step), true);
    } else {
        DropAll(removedL, 1);
        DropAll(removedR, 1);
    }
    // Bookmarks the cut removes are saved into step index so undo can bring them back.
    if (MovesBookmarks(WorkChn)) BookmarksCutRange(P, n, index);
    FinishEdit(UndoName, IsLastOperation, WorkChn, P);
    return true;
}

// Each channel's delete length is the carrier length clipped to what lies from PosStart on, e.g.
// 100 samples, PosStart 91, carrier 30: delete 10, new length 120. Both deletes and the insert run
// in one batch so listeners hear one notice, and only the insert may close the undo group.
bool FileMemoClass::WaveDataReplace(int32_t PosStart, int32_t WorkChn, const BlockCarrBuffClass& FileObL,
                                    const BlockCarrBuffClass& FileObR, const std::string& UndoName,
                                    bool IsLastOperation) {
    int32_t del[3] = {0, 0, 0};
    for (int32_t c = 1; c <= 2; ++c) {
        if (c == 1 ? !UsesLeft(WorkChn) : !UsesRight(WorkChn)) continue;
        const BlockCarrBuffClass& carrier = c == 1 ? FileObL : FileObR;
        del[c] = static_cast<int32_t>(
            std::clamp<int64_t>(carrier.WaveINos, 0, std::max<int64_t>(int64_t(Chn[c].Length) - PosStart + 1, 0)));
        if (RefuseTooLong(int64_t(Chn[c].Length) - del[c] + carrier.WaveINos)) return false;
    }
    ChangeBatch batch(*this);
    // ReplaceActive makes MovesBookmarks false for the deletes and the insert.
    ScopedFlag replacing(ReplaceActive);
    if (UsesLeft(WorkChn)) WaveDataDelete(PosStart, 1, del[1], UndoName, false);
    if (UsesRight(WorkChn)) WaveDataDelete(PosStart, 2, del[2], UndoName, false);
    WaveDataInsert(PosStart, WorkChn, FileObL, FileObR, UndoName, IsLastOperation);
    return false;
}

// Pads the shorter channel of a stereo document at its end with silence blocks of at most
// PadBlockLength_ samples: 5000 missing with blocks of 4096 gives 4096 then 904. The closing
// padding step lets undo delete them again.
void FileMemoClass::ChannelLengthsEqualize(const std::string& UndoName) {
    if (WavFmtChannel != 2) return;
    int32_t d = Chn[1].Length - Chn[2].Length;
    if (d == 0) return;
    int32_t c = d > 0 ? 2 : 1;
    Channel& ch = Chn[c];
    int32_t oldLen = ch.Length;
    int32_t missing = d > 0 ? d : -d;
    int32_t total = missing;
    // At least 1 so the loop always makes progress.
    int32_t pad = std::max(PadBlockLength_, 1);
    while (missing > 0) {
        int32_t len = std::min(pad, missing);
        int32_t b = BlockNew(len, BlkSilence);
        Blocks[b].WavePos = ch.Length + 1;
        ch.List.push_back(b);
        ch.Length += len;
        missing -= len;
    }
    if (Recording()) {
        AddStep(NewStep(UndoPadding, UndoName, true, oldLen + 1, c, total), false);
    }
}

// The step keeps the old bits, channels and frequency in PosStart, WorkChn and Length for
// UndoGroup to write back; it never closes a group. A zero argument leaves that field as it is.
bool FileMemoClass::WaveDataChangeFmt(int32_t NewChn, int32_t NewBits, int32_t NewFreq, const std::string& UndoName) {
    if (Recording()) {
        AddStep(NewStep(UndoFormat, UndoName, false, WavFmtBits, WavFmtChannel, WavFmtFreq), true);
    }
    NoteEdit(false);
    if (NewChn != 0) WavFmtChannel = NewChn;
    if (NewBits != 0) WavFmtBits = NewBits;
    if (NewFreq != 0) WavFmtFreq = NewFreq;
    Announce(FileChange::Format);
    return false;
}

// History goes first, then every block of both lists, taken off the back one at a time, then the
// block files are purged.
void FileMemoClass::ReleaseAll(bool announce) {
    ++SamplesRevision_;
    ResetHistory(announce);
    for (int32_t c = 1; c <= 2; ++c) {
        Channel& ch = Chn[c];
        // Leave the list consistent even when a free raises half way.
        while (ch.List.size() > 1) {
            int32_t b = ch.List.back();
            ch.List.pop_back();
            if (b > 0) Drop(b);
        }
        ch.Length = 0;
    }
    WavWaveINos = 0;
    BlockFilesPurge();
    DataChanged = false;
    if (announce) Announce(FileChange::Samples);
}

void FileMemoClass::StorageReset() { ReleaseAll(true); }

// ---- checkpoints ---------------------------------------------------------------------

struct FileMemoClass::Saved {
    // Copies of both channel lists and lengths; slot 0 unused like Chn.
    Channel Chn[3];
    std::vector<std::pair<int32_t, int32_t>> Places;   // each block of the lists and its WavePos, by block
    int32_t Channels = 0, Freq = 0, Bits = 0, Length = 0;
    bool Changed = false, UndoOff = false, GroupOpen = false;
    // Edits_ at creation, restored so UndoGroupGuard sees no edit from a rolled-back command.
    uint64_t Edits = 0;
    int32_t Steps = 0;            // steps 1..Steps were there before (fewer once the user released them)
    int32_t Held = 0;             // open batches when it was made
    uint32_t HeldChanges = 0;
    FileEvent HeldSamples;
    bool HasBookmarks = false;
    BookmarkSet Bookmarks;
    std::vector<int32_t> SetAside;   // blocks of the lists the command took out
};

// Only the outermost checkpoint saves; a nested one (Saved_ already set) has no-op Restore and
// end. Places is sorted so Drop and Restore look blocks up by binary search. Bookmarks are saved
// only when the document owns its record.
FileMemoClass::Checkpoint::Checkpoint(FileMemoClass& doc) : Doc(doc), Outer(!doc.Saved_) {
    if (!Outer) return;
    auto s = std::make_unique<Saved>();
    for (int32_t c = 1; c <= 2; ++c) {
        s->Chn[c] = doc.Chn[c];
        for (size_t i = 1; i < doc.Chn[c].List.size(); ++i) {
            const int32_t b = doc.Chn[c].List[i];
            s->Places.emplace_back(b, Blocks[b].WavePos);
        }
    }
    std::sort(s->Places.begin(), s->Places.end());
    s->Channels = doc.WavFmtChannel;
    s->Freq = doc.WavFmtFreq;
    s->Bits = doc.WavFmtBits;
    s->Length = doc.WavWaveINos;
    s->Changed = doc.DataChanged;
    s->UndoOff = doc.SwitchUndoOff;
    s->GroupOpen = doc.GroupOpen_;
    s->Edits = doc.Edits_;
    s->Steps = doc.UndoCount();
    s->Held = doc.Held_;
    s->HeldChanges = doc.HeldChanges_;
    s->HeldSamples = doc.HeldSamples_;
    if (const FileRecord* r = FileRecordAt(doc.ThisMonkNo); r && r->FileMemo.get() == &doc) {
        s->HasBookmarks = true;
        s->Bookmarks = r->Bookmarks;
    }
    doc.Saved_ = std::move(s);
}

// Ending normally frees the blocks set aside, as no restore can need them now.
FileMemoClass::Checkpoint::~Checkpoint() {
    if (!Outer) return;
    FileMemoClass* doc = Doc.Get();
    if (!doc || !doc->Saved_) return;
    try {
        doc->EndCheckpoint();
    } catch (...) {
        // A file fault while freeing must not leave a destructor.
    }
}

// While a checkpoint is open, a block that was in the lists when it was made is set aside rather
// than freed so Restore can put it back; any other block is freed at once.
void FileMemoClass::Drop(int32_t block) {
    if (Saved_ && SortedHas(Saved_->Places, block)) Saved_->SetAside.push_back(block);
    else BlockFree(block);
}

void FileMemoClass::DropAll(const std::vector<int32_t>& blocks, size_t from) {
    for (size_t i = from; i < blocks.size(); ++i)
        if (blocks[i] > 0) Drop(blocks[i]);
}

// Moved out first, so Saved_ is null even if freeing throws.
void FileMemoClass::EndCheckpoint() {
    const std::unique_ptr<Saved> s = std::move(Saved_);
    FreeAllOf(s->SetAside);
    if (!s->SetAside.empty()) BlockFilesPurge();
}

// Puts the document back as the checkpoint saw it: steps added since are dropped, the saved lists
// and every block's WavePos come back, and blocks the command made are freed. Set-aside blocks
// were never freed, so they simply return to the lists.
void FileMemoClass::Checkpoint::Restore() {
    FileMemoClass* doc = Outer ? Doc.Get() : nullptr;
    if (!doc || !doc->Saved_) return;
    FileMemoClass& d = *doc;
    const std::unique_ptr<Saved> s = std::move(d.Saved_);
    // What the command made: blocks in the lists now, or in the steps it added,
    // that were not in the lists before.
    std::vector<int32_t> made;
    auto note = [&](int32_t b) {
        if (b > 0 && !SortedHas(s->Places, b)) made.push_back(b);
    };
    for (int32_t c = 1; c <= 2; ++c)
        for (size_t i = 1; i < d.Chn[c].List.size(); ++i) note(d.Chn[c].List[i]);
    // The user may have released steps during the command, so fewer than Steps may remain.
    const int32_t keep = std::min(s->Steps, d.UndoCount());
    for (int32_t i = std::max(keep, d.UndoReleasedUpTo_) + 1; i <= d.UndoCount(); ++i) {
        for (int32_t b : d.UndoSteps_[i].DelBlocksL) note(b);
        for (int32_t b : d.UndoSteps_[i].DelBlocksR) note(b);
    }
    d.UndoSteps_.Resize(keep);
    d.UndoReleasedUpTo_ = std::min(d.UndoReleasedUpTo_, keep);
    // When every kept step is released, the history is emptied.
    if (d.UndoReleasedUpTo_ > 0 && d.UndoReleasedUpTo_ >= d.UndoCount()) {
        d.UndoSteps_.Clear();
        d.UndoReleasedUpTo_ = 0;
    }
    for (int32_t c = 1; c <= 2; ++c) d.Chn[c] = std::move(s->Chn[c]);
    // Splits and shifts changed the positions of blocks still in use, so each is put back.
    for (const auto& [b, pos] : s->Places) Blocks[b].WavePos = pos;
    d.WavFmtChannel = s->Channels;
    d.WavFmtFreq = s->Freq;
    d.WavFmtBits = s->Bits;
    d.WavWaveINos = s->Length;
    d.DataChanged = s->Changed;
    d.SwitchUndoOff = s->UndoOff;
    d.GroupOpen_ = s->GroupOpen;
    d.Edits_ = s->Edits;
    if (s->HasBookmarks)
        if (FileRecord* r = FileRecordAt(d.ThisMonkNo); r && r->FileMemo.get() == &d) r->Bookmarks = s->Bookmarks;
    // A block can be in the lists and in a step both; duplicates are removed so none is freed
    // twice.
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end()), made.end());
    FreeAllOf(made);
    BlockFilesPurge();
    // Held back, the command's changes are never told; told already, the
    // document as it is again is told once.
    if (s->Held > 0 && d.Held_ > 0) {
        d.HeldChanges_ = s->HeldChanges;
        d.HeldSamples_ = s->HeldSamples;
    } else {
        d.Announce(FileChange::Samples);
        d.Announce(FileChange::Format);
        d.UndoInfoUpdateMenu();
    }
}

// ---- floating bookmarks ---------------------------------------------------------

namespace {
// Removes items whose start and end are both 0, as cut ones are marked; Items keeps an unused slot
// 0 and is rebuilt only when something went.
void CompactBookmarks(BookmarkSet& set) {
    std::vector<BookmarkInfo> items(1);
    for (int32_t i = 1; i <= set.Count && i < static_cast<int32_t>(set.Items.size()); ++i)
        if (set.Items[i].StartPos != 0 || set.Items[i].EndPos != 0) items.push_back(set.Items[i]);
    if (static_cast<int32_t>(items.size()) - 1 != set.Count) {
        set.Count = static_cast<int32_t>(items.size()) - 1;
        set.Items = std::move(items);
    }
}

// Floating bookmarks at or after P move by L; one that spans P grows by L.
void OpenBookmarks(BookmarkSet& set, int32_t P, int32_t L) {
    for (int32_t i = 1; i <= set.Count && i < static_cast<int32_t>(set.Items.size()); ++i) {
        BookmarkInfo& m = set.Items[i];
        // Only PosMode 1 bookmarks float; others keep their positions.
        if (m.PosMode != 1) continue;
        // E.g. P 100, L 20: 150..160 becomes 170..180, 90..110 becomes 90..130, 50..80 stays.
        if (m.StartPos >= P) {
            m.StartPos = Clamp32(int64_t(m.StartPos) + L);
            m.EndPos = Clamp32(int64_t(m.EndPos) + L);
        } else if (m.EndPos >= P) {
            m.EndPos = Clamp32(int64_t(m.EndPos) + L);
        }
    }
}
} // namespace

// Marking the step lets undo replay the bookmark move.
void FileMemoClass::BookmarksOpenRange(int32_t P, int32_t L, int32_t index) {
    FileRecord* r = FileRecordAt(ThisMonkNo);
    if (!r) return;
    if (index > 0) UndoSteps_[index].BookmarksSaved = 1;
    OpenBookmarks(r->Bookmarks, P, L);
    CompactBookmarks(r->Bookmarks);
}

// Bookmarks after the range move left by L; one starting in it or ending in it is removed, saved
// into step index when there is one; one spanning it shrinks. E.g. P 100, L 20: 130..140 becomes
// 110..120, 105..150 and 80..110 go, 80..150 becomes 80..130, 50..90 stays.
void FileMemoClass::BookmarksCutRange(int32_t P, int32_t L, int32_t index) {
    FileRecord* r = FileRecordAt(ThisMonkNo);
    if (!r) return;
    if (index > 0) UndoSteps_[index].BookmarksSaved = 1;
    int64_t E = int64_t(P) + L - 1;
    BookmarkSet& set = r->Bookmarks;
    for (int32_t i = 1; i <= set.Count && i < static_cast<int32_t>(set.Items.size()); ++i) {
        BookmarkInfo& m = set.Items[i];
        if (m.PosMode != 1) continue;
        bool remove = false;
        if (m.StartPos > E) {
            m.StartPos -= L;
            m.EndPos -= L;
        } else if (m.StartPos >= P) {
            remove = true;
        } else if (m.EndPos >= P && m.EndPos <= E) {
            remove = true;
        } else if (m.EndPos > E) {
            m.EndPos -= L;
        }
        if (remove) {
            if (index > 0) {
                BookmarkSet& saved = UndoSteps_[index].SavedBookmarks;
                saved.Count += 1;
                saved.Items.resize(static_cast<size_t>(saved.Count) + 1);
                saved.Items[saved.Count] = m;
            }
            m.StartPos = 0;
            m.EndPos = 0;
        }
    }
    CompactBookmarks(set);
}

// Reopens the range, then appends the bookmarks saved in step index; Items is cut to Count+1 first
// so stale entries past Count are dropped.
void FileMemoClass::BookmarksRestoreRange(int32_t P, int32_t L, int32_t index) {
    FileRecord* r = FileRecordAt(ThisMonkNo);
    if (!r) return;
    BookmarkSet& set = r->Bookmarks;
    OpenBookmarks(set, P, L);
    const BookmarkSet& saved = UndoSteps_[index].SavedBookmarks;
    if (saved.Count >= 1) {
        set.Items.resize(static_cast<size_t>(set.Count) + 1);
        for (int32_t i = 1; i <= saved.Count && i < static_cast<int32_t>(saved.Items.size()); ++i)
            set.Items.push_back(saved.Items[i]);
        set.Count = static_cast<int32_t>(set.Items.size()) - 1;
    }
}

// ---- undo -------------------------------------------------------------------------

void FileMemoClass::ReleaseStepBlocks(UndoInfo& step) {
    // Each list leaves the step before its blocks are freed: never freed twice.
    OneBased<int32_t> l = OneBased<int32_t>::FromSlotZero(step.DelBlocksL.Take());
    OneBased<int32_t> r = OneBased<int32_t>::FromSlotZero(step.DelBlocksR.Take());
    // Drop keeps blocks an open checkpoint still needs.
    for (int32_t b : l) Drop(b);
    for (int32_t b : r) Drop(b);
}

// Frees the removed blocks of every unreleased step; released steps hold none. A checkpoint's step
// count is zeroed so its Restore keeps no step.
void FileMemoClass::ResetHistory(bool updateMenu) {
    GroupOpen_ = false;
    for (int32_t i = UndoReleasedUpTo_ + 1; i <= UndoCount(); ++i) ReleaseStepBlocks(UndoSteps_[i]);
    UndoSteps_.Clear();
    UndoReleasedUpTo_ = 0;
    if (Saved_) Saved_->Steps = 0;
    BlockFilesPurge();
    if (updateMenu) UndoInfoUpdateMenu();
}

void FileMemoClass::UndoInfoReset() { ResetHistory(true); }

// The limit is clamped between what is released and the newest step. Padding steps just after
// count as released with it, and once everything is released the history is emptied.
void FileMemoClass::UndoInfoReleaseUpto(int32_t UpToNo) {
    int32_t upTo = std::clamp(UpToNo, UndoReleasedUpTo_, UndoCount());
    for (int32_t i = UndoReleasedUpTo_ + 1; i <= upTo; ++i) ReleaseStepBlocks(UndoSteps_[i]);
    UndoReleasedUpTo_ = upTo;
    while (UndoReleasedUpTo_ < UndoCount() && UndoSteps_[UndoReleasedUpTo_ + 1].Kind == UndoPadding)
        UndoReleasedUpTo_ += 1;
    if (UndoReleasedUpTo_ >= UndoCount()) {
        UndoSteps_.Clear();
        UndoReleasedUpTo_ = 0;
        if (Saved_) Saved_->Steps = 0;
    }
    BlockFilesPurge();
    UndoInfoUpdateMenu();
}

void FileMemoClass::UndoInfoUpdateMenu() const { Announce(FileChange::UndoState); }

UndoMenuState FileMemoClass::UndoMenu() const {
    std::string newest = UndoSteps_.Empty() ? std::string() : UndoSteps_[UndoCount()].UndoName;
    return UndoMenuStateFor(UndoOptionON, UndoCount(), UndoReleasedUpTo_, newest);
}

void FileMemoClass::UndoGroup() {
    ProgressShown progress(ProgressUndoColor);
    // The newest group: padding steps on top belong to the group below them, and
    // steps that did not close a group belong to the group recorded after them.
    int32_t low = UndoCount();
    for (int32_t i = UndoCount(); i > UndoReleasedUpTo_ && UndoSteps_[i].Kind == UndoPadding; --i) low = i - 1;
    for (int32_t i = low - 1; i > UndoReleasedUpTo_ && !UndoSteps_[i].IsLastOperation; --i) low = i;
    low = std::max(low, UndoReleasedUpTo_ + 1);
    int32_t total = UndoCount() - low + 1;
    // The steps' removed blocks are lent to carriers and stay listed in their
    // steps until the whole group is undone: should the replay fail half way,
    // the history still holds them. Freed with the steps when the undo ends.
    std::vector<BlockCarrBuffClass> carriers;
    carriers.reserve(static_cast<size_t>(total) * 2);
    // If the replay throws, the carriers give their lists back, so destroying them does not free
    // blocks the steps still list.
    struct Lent {
        std::vector<BlockCarrBuffClass>& Carriers;
        bool Done = false;
        ~Lent() {
            if (Done) return;
            for (BlockCarrBuffClass& c : Carriers) c.BlockList.Take();
        }
    } lent{carriers};
    // Newest first, so each step finds the document as it left it.
    for (int32_t i = UndoCount(); i >= low; --i) {
        UndoInfo& step = UndoSteps_[i];
        switch (step.Kind) {
        case UndoInsert:
        case UndoPadding: {
            {
                ScopedFlag off(SwitchUndoOff);
                // With recording off, the deleted blocks are dropped rather than kept in a new
                // step.
                WaveDataDelete(step.PosStart, step.WorkChn, step.Length, "", false);
            }
            // Index 0: bookmarks the cut removes are not saved anywhere.
            if (step.BookmarksSaved == 1) BookmarksCutRange(step.PosStart, step.Length, 0);
            break;
        }
        case UndoDelete: {
            carriers.emplace_back();
            BlockCarrBuffClass& l = carriers.back();
            carriers.emplace_back();
            BlockCarrBuffClass& r = carriers.back();
            // WithSlotZero gives each step list in the form the carrier takes.
            if (UsesLeft(step.WorkChn)) l.BuffBlocksPutFresh(step.DelBlocksL.WithSlotZero());
            if (UsesRight(step.WorkChn)) r.BuffBlocksPutFresh(step.DelBlocksR.WithSlotZero());
            {
                ScopedFlag off(SwitchUndoOff);
                WaveDataInsert(step.PosStart, step.WorkChn, l, r, "", false);
            }
            if (step.BookmarksSaved == 1) BookmarksRestoreRange(step.PosStart, step.Length, i);
            break;
        }
        case UndoFormat:
            // Written back from the slots WaveDataChangeFmt filled.
            WavFmtBits = step.PosStart;
            WavFmtChannel = step.WorkChn;
            WavFmtFreq = step.Length;
            Announce(FileChange::Format);
            break;
        default:
            break;
        }
        // Fraction of the group done, e.g. the second of 4 steps shows 0.5.
        progress.Set(static_cast<float>(UndoCount() - i + 1) / static_cast<float>(total));
    }
    // The lowest step holds the view from before the group's first edit.
    if (FileRecord* r = FileRecordAt(ThisMonkNo)) {
        const UndoInfo& first = UndoSteps_[low];
        r->View.SelStart = first.SelStart;
        r->View.SelEnd = first.SelEnd;
        r->View.ViewStart = first.ViewStart;
        r->View.ViewLength = first.ViewLength;
    }
    // The carriers free the blocks of the steps undone.
    for (int32_t i = low; i <= UndoCount(); ++i) {
        // The carriers are now the only owners; the lists are cleared so the blocks are not freed
        // again with the steps.
        UndoSteps_[i].DelBlocksL.Clear();
        UndoSteps_[i].DelBlocksR.Clear();
    }
    lent.Done = true;
    UndoSteps_.Resize(low - 1);
}

void FileMemoClass::Undo() {
    // One batch for the whole undo, so listeners hear one notice per kind.
    ChangeBatch batch(*this);
    if (UndoCount() <= UndoReleasedUpTo_) {
        MsgBox("Undo Failed", vbOKOnly);
        UndoInfoReset();
        if (FileRecord* r = FileRecordAt(ThisMonkNo)) {
            r->View.SelStart = 0;
            r->View.SelEnd = 0;
        }
        DataChanged = true;
    } else {
        // A fault half way (a full disk) puts the audio and the history back
        // as they were, so the user can free space and undo again; within a
        // checkpoint of a caller's, which this cannot restore, no half-undone
        // group may stay undoable.
        const bool restores = !Saved_;
        Checkpoint check(*this);
        // Its blocks are written into the run folder: a failure there tells its disk.
        const bool done = TrapCommand("Undo Error", [&] {
            TellTempDiskFaults([&] {
                try {
                    UndoGroup();
                } catch (...) {
                    check.Restore();
                    throw;
                }
            });
        });
        // A failed undo inside a caller's checkpoint drops the history, so no half-undone group
        // stays undoable.
        if (!done && !restores) TrapCommand("Undo Error", [&] { UndoInfoReset(); });
        // The document counts as changed after a done undo, or after a failed one that was not
        // rolled back.
        if (done || !restores) DataChanged = true;
    }
    UndoInfoUpdateMenu();
    Progress().MakeVisible(false);
    // The view follows, also after a refused undo took its selection.
    Announce(FileChange::Samples);
}

// Lists each unreleased closing step other than padding; button 1 releases up to the oldest
// listed, 2 up to the selected one if it is listed, 3 resets all, anything else ends. Asks again
// while unreleased steps remain.
void FileMemoClass::UndoClearFiles_UserAssisted() {
    do {
        std::vector<UndoClearItem> items;
        for (int32_t i = UndoReleasedUpTo_ + 1; i <= UndoCount(); ++i)
            if (UndoSteps_[i].IsLastOperation && UndoSteps_[i].Kind != UndoPadding)
                items.push_back({UndoSteps_[i].UndoName, i});
        if (items.empty()) {
            MsgBox("No undo data is left to clear.", vbOKOnly);
            return;
        }
        int32_t selected = 0;
        int32_t button = Ui().AskUndoClear(items, selected);
        if (button == 1) {
            UndoInfoReleaseUpto(items.front().StepNo);
        } else if (button == 2) {
            bool listed = std::any_of(items.begin(), items.end(), [&](const UndoClearItem& it) { return it.StepNo == selected; });
            if (!listed) return;
            UndoInfoReleaseUpto(selected);
        } else if (button == 3) {
            UndoInfoReset();
        } else {
            return;
        }
    } while (UndoReleasedUpTo_ < UndoCount());
}

} // namespace zv
