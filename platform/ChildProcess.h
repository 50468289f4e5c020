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

// A program started with an argument list that runs while its starter goes on
// (a window keeps its event loop, and can end it). It runs in a process group
// of its own, so ending it ends what it started too; still running when this
// object goes, it is ended.
class RunningProgram {
public:
    RunningProgram() = default;
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Starts args[0] (a path, or a name looked up in PATH); false, with
    // Result().Error saying why, when it could not be started.
    bool Start(const std::vector<std::string>& args, bool captureOutput = true, const std::string& workDir = {});
    // Gathers its output and notices its end, waiting at most timeoutMs
    // (-1: until it ends). True once it has ended (or never started).
    bool Poll(int timeoutMs = 0);
    // Ends it (a terminate signal, then a kill) and waits for it: Cancelled.
    void Kill();
    const ProcessResult& Result() const { return R_; }

private:
    bool Reap(bool block);
    void Drain();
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
