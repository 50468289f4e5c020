#pragma once
// What every fuzz target shares: a private program and run folder of its own
// (removed at exit), a scripted message seam, a clock that does not wait, and
// a fresh block store for each input.
//
// Each input runs with the harness's own folder as its current folder, so an
// input can name the harness's files by a fixed path: /proc/self/cwd/NAME.
// Each input starts with the harness's folders in the program's globals, and
// only the harness's own run folder is emptied after it; an input that left
// the run folder pointing elsewhere (the files there would be this process's
// to delete) is a finding.
#include "app/UserInterface.h"
#include "storage/FileMemoClass.h"
#include <cstddef>
#include <cstdint>
#include <string>

namespace zvfuzz {

// Prepares the world once and puts its folders back; call at the start of every input.
void BeginInput();
// The harness's own folder (the current folder during an input).
const std::string& Root();
// Writes the input to a file of the given name in the run folder; its path.
std::string InputFile(const uint8_t* data, size_t size, const std::string& name);
// Frees what the input made: blocks, records, the run folder's files.
void EndInput();
// Reads a loaded document's samples back through the store (the first 65536).
void ReadBack(const zv::FileMemoClass& doc);
// The user interface the inputs meet: a script answers the message boxes
// (their texts are the messages the input caused, cleared by BeginInput), and
// the window questions get the answers set here.
class FuzzUserInterface : public zv::IUserInterface {
public:
    zv::ScriptedDialogs Script;
    zv::RawFormatChoice Raw;
    bool RawOk = false;
    int32_t BookmarkAnswer = 1;
    bool AskRawFormat(zv::RawFormatChoice& c) override {
        c = Raw;
        return RawOk;
    }
    int32_t AskBookmarkAddOrReplace(const std::string&) override { return BookmarkAnswer; }

protected:
    zv::IDialogs& MessageSeam() override { return Script; }
};
FuzzUserInterface& Ui();

} // namespace zvfuzz
