#pragma once
// Outside programs: started with an argument list, never through a shell.
#include <string>
#include <vector>
#include <sys/types.h>

namespace zv {

struct ProcessResult {
    bool Started = false;
    int ExitStatus = -1;      // exit code; 128+signal when killed
    std::string Output;       // standard output and error, when captured
    std::string Error;        // why it could not start
    bool Cancelled = false;   // ended by us (Kill) before it finished
};

// Where a started program stands among processes.
enum class ChildGroup {
    // A process group of its own: ending it ends what it started too, and a
    // terminal's interrupt meant for its starter passes it by.
    Own,
    // Its starter's group: a program that hands its work to another (an
    // encoder running ffmpeg) keeps it there, so whatever ends the starter's
    // group ends that too.
    Starters,
};

// A program started with an argument list that runs while its starter goes on
// (a window keeps its event loop, and can end it). Still running when this
// object goes, it is ended. It is killed, too, when the thread that started it
// ends, as it does when its process ends or is killed: start it on a thread
// that outlives it (in the program, the user-interface thread).
class RunningProgram {
public:
    RunningProgram() = default;
    explicit RunningProgram(ChildGroup group) : Group_(group) {}
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Starts args[0] (a path, or a name looked up in PATH); false, with
    // Result().Error saying why, when it could not be started.
    bool Start(const std::vector<std::string>& args, bool captureOutput = true, const std::string& workDir = {});
    // Gathers its output and notices its end, waiting at most timeoutMs
    // (-1: until it ends). True once it has ended (or never started).
    bool Poll(int timeoutMs = 0);
    // Ends it (a terminate signal, then a kill; to its group when it has one
    // of its own) and waits for it: Cancelled.
    void Kill();
    const ProcessResult& Result() const { return R_; }

private:
    bool Reap(bool block);
    void Drain();
    ChildGroup Group_ = ChildGroup::Own;
    pid_t Pid_ = -1;
    int Out_ = -1;
    ProcessResult R_;
};

// Runs args[0] (a path, or a name looked up in PATH) and waits.
ProcessResult RunProcess(const std::vector<std::string>& args, bool captureOutput = true,
                         const std::string& workDir = {});

// Starts a program with 'fd3' as its descriptor 3 (−1: none); every other
// descriptor of ours is closed in the child. Returns the pid or −1.
pid_t SpawnWithChannel(const std::vector<std::string>& args, int fd3);
// Waits for a child; returns its status as RunProcess does, or −1 when it is
// still running after timeoutMs (−1 waits for ever).
int WaitChild(pid_t pid, int timeoutMs = -1);

} // namespace zv
