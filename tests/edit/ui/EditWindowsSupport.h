#pragma once
// The edit commands driven as a user drives them: the editor and main windows
// over real files made by sox, the edit commands in the command table, a
// clipboard of the test's own, and each modal window answered in turn (a
// window no answer is queued for is cancelled).
#include "edit/EditCmdMod.h"
#include "edit/core/OwnClipboard.h"
#include "formats/OpenSaveClass.h"
#include "tests/edit/EditTestSupport.h"
#include "tests/bookmarks/ui/BookmarkTestSupport.h"

namespace zvtest {

// The bookmark windows' fixture answers the modal windows in turn; the edit
// commands join its command table.
class EditWindows : public BookmarkWindows {
protected:
    void SetUp() override {
        BookmarkWindows::SetUp();
        if (IsSkipped()) return;
        zv::SetClipboard(&Clip);
        zv::UndoOptionON = true;
        zv::InstallEditCommands(Mother.get());
        Mother->Form_Load();   // the main window follows the files' undo histories
    }
    void TearDown() override {
        zv::ClearOwnClipboard();
        zv::SetClipboard(nullptr);
        zv::LastEntries = {};
        zv::FormatDecoders.LoadMp3 = {};
        BookmarkWindows::TearDown();
    }
    using BookmarkWindows::Click;
    using EditorInput::Click;

    // A channel of a document, read in place.
    static std::vector<int16_t> Chan(int32_t no, int32_t chn) {
        const zv::FileMemoClass& d = *zv::FileRecords[no].FileMemo;
        const int32_t len = chn == 1 ? d.LengthL() : d.LengthR();
        std::vector<int16_t> l, r;
        d.QuickBuffGet(1, len, chn, l, r);
        std::vector<int16_t>& v = chn == 1 ? l : r;
        return std::vector<int16_t>(v.begin() + 1, v.end());
    }
    static zv::FileMemoClass& Doc(int32_t no) { return *zv::FileRecords[no].FileMemo; }
    static void Select(int32_t no, int32_t from, int32_t to, int32_t chn = 0) {
        View(no).SelStart = from;
        View(no).SelEnd = to;
        View(no).SelBothChannels = chn == 0;
        if (chn != 0) View(no).SelChannel = static_cast<int16_t>(chn);
    }
    static std::string UndoCaption() { return zv::Commands().Caption("Edit Undo"); }
    // A stereo file of two tones, 4000 samples at 8000 Hz.
    int32_t OpenStereo(const std::string& name = "two.wav", int bits = 16) {
        return Open(Sox(name, 8000, 2, bits, {"synth", "0.5", "sine", "300", "sine", "440", "vol", "0.7"}));
    }
    std::vector<std::string> Messages() const { return Script.Messages(); }
    // Runs the command by its name as its menu entry does; checks the undo step
    // it made, then undoes it and checks that everything came back.
    void RunAndUndo(int32_t no, const std::string& command, const std::string& undoName,
                    const std::function<void()>& check) {
        const std::vector<int16_t> l = Chan(no, 1), r = Chan(no, 2);
        ASSERT_TRUE(zv::Commands().Run(command)) << command;
        check();
        EXPECT_EQ(UndoCaption(), "Undo [" + undoName + "]") << command;
        ASSERT_TRUE(zv::Commands().Run("Edit Undo"));
        EXPECT_EQ(Chan(no, 1), l) << command;
        EXPECT_EQ(Chan(no, 2), r) << command;
    }

    StringClipboard Clip;
};

} // namespace zvtest
