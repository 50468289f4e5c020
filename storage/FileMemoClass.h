#pragma once
// The audio of one open file (the document): per channel a list of blocks of
// the block store and its length, the file's format, the four edit primitives
// every change goes through, reading and collecting ranges, and the undo
// history. The document owns the blocks in its lists; a delete step owns the
// blocks it removed until it is undone, released or reset.
#include "app/BookmarkSet.h"
#include "app/UserInterface.h"
#include "platform/OneBased.h"
#include "storage/BlockCarrBuffClass.h"
#include "storage/FileEvents.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {

// Undo step kinds (UndoInfo::Kind), numbered as they have always been; the
// names are used unqualified.
enum class UndoKind : int32_t { UndoInsert = 1, UndoDelete = 2, UndoPadding = 3, UndoFormat = 4 };
using enum UndoKind;

// One undo step.
struct UndoInfo {
    std::string UndoName;        // "" for an insert or delete that does not close a group
    UndoKind Kind{};             // 0 until the step is made
    bool IsLastOperation = false;
    OneBased<int32_t> DelBlocksL;   // delete steps: the blocks removed from each channel
    OneBased<int32_t> DelBlocksR;
    int32_t PosStart = 0;        // kind 4: the old bits
    int32_t WorkChn = 0;         // kind 3: padded channel; kind 4: the old channel count
    int32_t Length = 0;          // kind 4: the old rate
    int32_t SelStart = 0;
    int32_t SelEnd = 0;
    int32_t ViewStart = 0;
    int32_t ViewLength = 0;
    int32_t BookmarksSaved = 0;  // 1: the step moved floating bookmarks
    BookmarkSet SavedBookmarks;  // delete steps: the floating bookmarks removed
};

// ---- what the windows show --------------------------------------------------------
// The Edit menu's "Undo" entry (Undo_Mnu 1, and 2 "Clear Undo Backup Data") and
// the "Edit Undo" tool button follow this state; the document announces
// FileChange::UndoState when it may have changed.
struct UndoMenuState {
    std::string Caption;   // "Undo [..]"
    bool Enabled = false;  // Undo_Mnu (1) and (2), and the tool button
};

// The caption and state for the given history (pure; UndoInfoUpdateMenu uses it).
UndoMenuState UndoMenuStateFor(bool undoOn, int32_t undoCount, int32_t releasedUpTo, const std::string& newestName);

class FileMemoClass {
public:
    FileMemoClass();
    ~FileMemoClass();
    FileMemoClass(const FileMemoClass&) = delete;
    FileMemoClass& operator=(const FileMemoClass&) = delete;

    int32_t WavFmtChannel = 0;
    int32_t WavFmtFreq = 0;
    int32_t WavFmtBits = 0;
    int32_t WavWaveINos = 0;     // the larger channel length
    bool SwitchUndoOff = false;
    bool DataChanged = false;
    int32_t ThisMonkNo = 0;      // the owning record in FileRecords; 0 = none
    int32_t OrgRoFileInUse = 0;

    // ---- reading --------------------------------------------------------------
    int16_t WaveL(int32_t WPosition) const;
    int16_t WaveR(int32_t WPosition) const;
    // Elements 1..(ToPos-FromPos+1) of the chosen channels; blocks are loaded.
    void WaveCollectBuff(int32_t FromPos, int32_t ToPos, int32_t WorkChn, std::vector<int16_t>& WavBuffL,
                         std::vector<int16_t>& WavBuffR);
    // Elements 1..BuffSz from FromPos; nothing changes where a block lives.
    void QuickBuffGet(int32_t FromPos, int32_t BuffSz, int32_t WorkChn, std::vector<int16_t>& QBuffL,
                      std::vector<int16_t>& QBuffR) const;
    // New carriers holding copies of the range (the document is unchanged).
    void WaveCollectData(int32_t FromPos, int32_t ToPos, int32_t WorkChn, BlockCarrBuffClass& FileObL,
                         BlockCarrBuffClass& FileObR);
    // The same with every collected block, and the block it came from, in a file.
    void WaveCollectData_ForPlay(int32_t FromPos, int32_t ToPos, int32_t WorkChn, BlockCarrBuffClass& FileObL,
                                 BlockCarrBuffClass& FileObR);

    // ---- the edit primitives ----------------------------------------------------
    bool WaveDataInsert(int32_t PosStart, int32_t WorkChn, const BlockCarrBuffClass& FileObL,
                        const BlockCarrBuffClass& FileObR, const std::string& UndoName, bool IsLastOperation = false);
    bool WaveDataDelete(int32_t PosStart, int32_t WorkChn, int32_t DeleteLen, const std::string& UndoName,
                        bool IsLastOperation = false);
    bool WaveDataReplace(int32_t PosStart, int32_t WorkChn, const BlockCarrBuffClass& FileObL,
                         const BlockCarrBuffClass& FileObR, const std::string& UndoName, bool IsLastOperation = false);
    bool WaveDataChangeFmt(int32_t NewChn, int32_t NewBits, int32_t NewFreq, const std::string& UndoName);
    void StorageReset();

    // ---- undo -------------------------------------------------------------------
    void Undo();
    void UndoClearFiles_UserAssisted();
    // The undo entries follow the history: announces FileChange::UndoState.
    void UndoInfoUpdateMenu() const;
    // What the undo entries show now.
    UndoMenuState UndoMenu() const;
    void UndoInfoReset();
    void UndoInfoReleaseUpto(int32_t UpToNo);

    // ---- handles ------------------------------------------------------------------------
    // A document as something that may outlive it sees it (a command's batch
    // and undo-group guard): the record's number and the document's serial,
    // looked up again when asked, so a document closed meanwhile, or a record
    // given to a new file, is found gone rather than touched. A document in no
    // record (a reader's own, a test's) is held by its owner over the handle's
    // life and is found directly.
    class Handle {
    public:
        explicit Handle(FileMemoClass& doc);
        FileMemoClass* Get() const;   // nullptr once the document is gone
    private:
        int32_t FileNo = 0;
        uint64_t Serial = 0;
        FileMemoClass* Loose = nullptr;
    };
    uint64_t Serial() const { return Serial_; }
    // Grows with every change of the audio or its format, at the change
    // itself (also inside a batch): what was read before a change is stale.
    uint64_t SamplesRevision() const { return SamplesRevision_; }
    // Samples it reads changed without an edit (another program changed a
    // file they were read from): its listeners redraw.
    void AnnounceSamplesChanged() const { Announce(FileChange::Samples); }

    // ---- announcements ----------------------------------------------------------------
    // This document's listeners: Samples, Format and UndoState. A document in a
    // record also announces them to FileEvents() with its record's number.
    FileAnnouncer& Events() { return Events_; }
    // Holds the document's announcements while it lives; when the outermost
    // batch ends each change held is announced once (an undo of many steps,
    // a replace made of deletes and an insert).
    class ChangeBatch {
    public:
        explicit ChangeBatch(FileMemoClass& doc);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;
    private:
        Handle Doc;
    };

    // ---- undo groups ------------------------------------------------------------------
    // A command's edits form one undo group: every step up to the one made with
    // IsLastOperation true. The guard keeps that true however the command ends.
    // Held over the command's edits, it closes the group when it goes out of
    // scope, after a return, a failure or an exception, unless the command's
    // last edit closed it already: the newest step the command made becomes the
    // group's last, named UndoName, the channels are padded to one length and
    // the Undo entries follow, as a closing edit does. So one Undo takes back
    // what a command did, even when it stopped half way, and never more.
    //
    //   FileMemoClass::UndoGroupGuard group(doc, "Trim");
    //   doc.WaveDataDelete(end + 1, 0, after, "Trim");          // may raise
    //   doc.WaveDataDelete(1, 0, before, "Trim", true);        // closes the group
    //
    // Guards nest: only the outermost closes. The guard changes no step made
    // before it, and none while undo is off (it still pads the channels).
    class UndoGroupGuard {
    public:
        UndoGroupGuard(FileMemoClass& doc, std::string UndoName);
        ~UndoGroupGuard();
        UndoGroupGuard(const UndoGroupGuard&) = delete;
        UndoGroupGuard& operator=(const UndoGroupGuard&) = delete;
    private:
        Handle Doc;
        std::string Name;
        int32_t StepsBefore;
        uint64_t EditsBefore;
    };

    // ---- a command's edits: all of them or none ------------------------------------------
    // Held over a command's edits. When the command fails half way, Restore
    // puts the document back as it was when the checkpoint was made: its block
    // lists, lengths and format, its undo history and the record's bookmarks,
    // whether undo is on or off; the blocks the command made are freed and
    // nothing of it is announced. Nothing is written or read to do so, so a
    // full disk cannot stop it. While it is held, the blocks the command takes
    // out of the document are only set aside: they are freed when the
    // checkpoint ends without a restore. Checkpoints nest: only the outermost
    // restores.
    //
    //   FileMemoClass::Checkpoint check(doc);
    //   try { doc.WaveDataReplace(...); } catch (...) { check.Restore(); throw; }
    //
    // The user's release of undo data while a command runs (the disk-space
    // window) stays released.
    class Checkpoint {
    public:
        explicit Checkpoint(FileMemoClass& doc);
        ~Checkpoint();
        Checkpoint(const Checkpoint&) = delete;
        Checkpoint& operator=(const Checkpoint&) = delete;
        void Restore();
    private:
        Handle Doc;
        bool Outer;
    };

    // ---- read-only views of the private state ---------------------------------------
    int32_t LengthL() const { return Chn[1].Length; }
    int32_t LengthR() const { return Chn[2].Length; }
    const std::vector<int32_t>& BlockListL() const { return Chn[1].List; }   // element 0 unused
    const std::vector<int32_t>& BlockListR() const { return Chn[2].List; }
    int32_t BlockCountL() const { return static_cast<int32_t>(Chn[1].List.size()) - 1; }
    int32_t BlockCountR() const { return static_cast<int32_t>(Chn[2].List.size()) - 1; }
    int32_t PadBlockLength() const { return PadBlockLength_; }
    int32_t UndoCount() const { return UndoSteps_.Count(); }
    int32_t UndoReleasedUpTo() const { return UndoReleasedUpTo_; }
    const OneBased<UndoInfo>& UndoSteps() const { return UndoSteps_; }

private:
    struct Channel {
        std::vector<int32_t> List = std::vector<int32_t>(1);
        int32_t Length = 0;
    };
    Channel Chn[3];   // 1 left (or only), 2 right; 0 unused
    const uint64_t Serial_;         // this document among all made in the run
    int32_t PadBlockLength_ = 0;
    bool ReplaceActive = false;
    OneBased<UndoInfo> UndoSteps_;   // the history, oldest first
    int32_t UndoReleasedUpTo_ = 0;
    mutable FileAnnouncer Events_;
    mutable uint64_t SamplesRevision_ = 0;
    mutable int32_t Held_ = 0;        // open ChangeBatch objects
    mutable uint32_t HeldChanges_ = 0;   // one bit per FileChange held back
    mutable FileEvent HeldSamples_;      // the samples touched while held
    uint64_t Edits_ = 0;          // edits made outside undo's own replay
    bool GroupOpen_ = false;      // the newest of them left its group open
    int32_t Guards_ = 0;          // open UndoGroupGuard objects
    struct Saved;                 // the document as the outermost open Checkpoint found it
    std::unique_ptr<Saved> Saved_;

    // Announces a change; Samples may name the channel and the samples it touched.
    void Announce(FileChange what, int32_t Channel = 0, int32_t From = 0, int32_t To = 0) const;

    bool Recording() const;
    void SplitAt(Channel& ch, int32_t P);
    void InsertChannel(Channel& ch, int32_t P, const BlockCarrBuffClass& carrier);
    std::vector<int32_t> DeleteChannel(Channel& ch, int32_t P, int32_t n);
    void ChannelLengthsEqualize(const std::string& UndoName);
    void CollectChannel(const Channel& ch, int32_t FromPos, int32_t ToPos, bool forPlay, float base, float share,
                        BlockCarrBuffClass& out, ProgressShown& progress);
    void CollectData(int32_t FromPos, int32_t ToPos, int32_t WorkChn, BlockCarrBuffClass& FileObL,
                     BlockCarrBuffClass& FileObR, bool forPlay);
    void UpdateLength();
    // Channel and From: where the edit began (it touches the rest of the channel).
    void FinishEdit(const std::string& UndoName, bool IsLastOperation, int32_t Channel, int32_t From);
    void NoteEdit(bool closesGroup);
    void CloseGroup(const std::string& UndoName, int32_t stepsBefore);
    int32_t AddStep(UndoInfo step, bool withView);
    bool MovesBookmarks(int32_t WorkChn) const;
    void BookmarksOpenRange(int32_t P, int32_t L, int32_t index);
    void BookmarksCutRange(int32_t P, int32_t L, int32_t index);
    void BookmarksRestoreRange(int32_t P, int32_t L, int32_t index);
    // A block leaves the document: freed, or set aside while a checkpoint may want it back.
    void Drop(int32_t block);
    void DropAll(const std::vector<int32_t>& blocks, size_t from);
    void EndCheckpoint();
    void ReleaseStepBlocks(UndoInfo& step);
    void ResetHistory(bool updateMenu);
    void ReleaseAll(bool announce);
    void UndoGroup();
};

} // namespace zv
