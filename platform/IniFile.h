#pragma once
// Private-profile (INI) files: read and write one key of a named file. Section
// and key names compare without regard to case; a value is the text after the
// first '=' to the end of the line; a missing file reads as defaults; a write
// creates file, section or key and keeps the rest of the file as it was. Values
// come back whole. IniRead and IniWrite go to the disk on every call; IniHeld
// keeps a file in memory and writes it only when asked.
//
// A section, key or value holding a line break is never written: its lines
// would be read as sections and keys of their own. The files are the user's
// own (settings list the user's files): only the user may read them.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zv {

// Value of key in section, or def when the file, section or key is missing.
std::string IniRead(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& def);
// Every key of one section in one reading of the file: lower-cased key to
// value, the first of a repeated key winning as it does for IniRead. False when
// the file cannot be read.
bool IniReadSection(const std::string& file, const std::string& section, std::map<std::string, std::string>& out);
// False when the file could not be written, or the entry holds a line break.
bool IniWrite(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value);

// One INI file held in memory. Reads come from memory; a write changes memory
// and is remembered until Flush writes the file. Before every use the file on
// disk is looked at: when another program changed it, it is read again and the
// writes not yet flushed are put back over it, so neither side's edits are
// lost. Safe to use from several threads.
class IniHeld {
public:
    explicit IniHeld(std::string file) : File_(std::move(file)) {}
    const std::string& File() const { return File_; }
    std::string Read(const std::string& section, const std::string& key, const std::string& def);
    // False when the key already held that value, or the entry holds a line
    // break (nothing to write then).
    bool Write(const std::string& section, const std::string& key, const std::string& value);
    bool Unwritten() const;
    // Writes the file when writes are waiting; false when that failed. A
    // refused write is dropped, as it was when every write went to the disk.
    bool Flush();

private:
    // What tells one state of the file from another.
    struct Stamp {
        bool Exists = false;
        dev_t Dev = 0;
        ino_t Ino = 0;
        off_t Size = 0;
        int64_t MTimeNs = 0, CTimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Change {
        std::string Section, Key, Value;
    };
    static Stamp StampOf(const std::string& file);
    void CatchUp();   // under Lock
    void Load();      // under Lock

    std::string File_;
    mutable std::mutex Lock;
    bool Loaded = false;
    std::vector<std::string> Lines;   // the file as held, the waiting writes applied
    std::string Bytes;                // the file as last read or written
    Stamp Seen;                       // its state then
    int64_t SeenAtNs = 0;             // and when that was (wall clock)
    std::vector<Change> Waiting;      // writes not yet in the file, in order
};

} // namespace zv
