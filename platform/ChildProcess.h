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
