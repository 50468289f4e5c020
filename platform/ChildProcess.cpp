#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <poll.h>
#include <spawn.h>
#include <thread>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zv {

namespace {

std::vector<char*> Argv(const std::vector<std::string>& args) {
    std::vector<char*> v;
    for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

int StatusOf(int st) {
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

// In the child, after fork: only async-signal-safe calls.
[[noreturn]] void ExecChild(char* const* argv, int errFd) {
    ::execvp(argv[0], argv);
    int e = errno;
    ssize_t w = ::write(errFd, &e, sizeof e);
    (void)w;
    ::_exit(127);
}

} // namespace

RunningProgram::~RunningProgram() {
    if (Pid_ > 0) Kill();
    if (Out_ >= 0) ::close(Out_);
}

bool RunningProgram::Start(const std::vector<std::string>& args, bool captureOutput, const std::string& workDir) {
    R_ = ProcessResult{};
    if (Pid_ > 0) {
        R_.Error = "already running";
        return false;
    }
    if (args.empty()) {
        R_.Error = "no program";
        return false;
    }
    auto argv = Argv(args);
    int out[2] = {-1, -1};
    int err[2];
    if (captureOutput && ::pipe2(out, O_CLOEXEC) != 0) {
        R_.Error = std::strerror(errno);
        return false;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        R_.Error = std::strerror(errno);
        if (captureOutput) {
            ::close(out[0]);
            ::close(out[1]);
        }
        return false;
    }
    const char* wd = workDir.empty() ? nullptr : workDir.c_str();
    int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The program gets the descriptor limit back as the session found it.
    struct rlimit limit {};
    const bool restore = DescriptorLimitAtStart() != 0 && ::getrlimit(RLIMIT_NOFILE, &limit) == 0;
    if (restore) limit.rlim_cur = static_cast<rlim_t>(DescriptorLimitAtStart());
    const bool ownGroup = Group_ == ChildGroup::Own;
    const pid_t starter = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (ownGroup) ::setpgid(0, 0);
        // It goes with its starter, however that ends (a kill included,
        // which no handler sees); a starter gone already shows in the
        // parent's pid.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != starter) ::_exit(127);
        if (restore) ::setrlimit(RLIMIT_NOFILE, &limit);
        if (devnull >= 0) ::dup2(devnull, 0);
        if (captureOutput) {
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
        }
        if (wd && ::chdir(wd) != 0) ::_exit(127);
        ExecChild(argv.data(), err[1]);
    }
    if (devnull >= 0) ::close(devnull);
    ::close(err[1]);
    if (captureOutput) ::close(out[1]);
    if (pid < 0) {
        R_.Error = std::strerror(errno);
        ::close(err[0]);
        if (captureOutput) ::close(out[0]);
        return false;
    }
    // Its own group from the start, whichever side runs first.
    if (ownGroup) ::setpgid(pid, pid);
    // The error pipe closes on a successful exec, or brings its errno.
    int childErr = 0;
    ssize_t n;
    while ((n = ::read(err[0], &childErr, sizeof childErr)) < 0 && errno == EINTR) {}
    ::close(err[0]);
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        if (captureOutput) ::close(out[0]);
        R_.Error = std::strerror(childErr);
        return false;
    }
    Pid_ = pid;
    R_.Started = true;
    if (captureOutput) {
        Out_ = out[0];
        ::fcntl(Out_, F_SETFL, ::fcntl(Out_, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

// Reads what output is there; closes it at its end.
void RunningProgram::Drain() {
    char buf[4096];
    while (Out_ >= 0) {
        ssize_t n = ::read(Out_, buf, sizeof buf);
        if (n > 0) R_.Output.append(buf, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN) return;
        else {
            ::close(Out_);
            Out_ = -1;
        }
    }
}

bool RunningProgram::Reap(bool block) {
    int st = 0;
    pid_t r;
    while ((r = ::waitpid(Pid_, &st, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {}
    if (r == 0) return false;
    R_.ExitStatus = r == Pid_ ? StatusOf(st) : -1;
    Pid_ = -1;
    // What it wrote before it ended; a helper it left running keeps no hold on us.
    Drain();
    if (Out_ >= 0) {
        ::close(Out_);
        Out_ = -1;
    }
    return true;
}

bool RunningProgram::Poll(int timeoutMs) {
    if (Pid_ <= 0) return true;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            left = ms >= timeoutMs ? 0 : static_cast<int>(timeoutMs - ms);
        }
        if (Out_ >= 0) {
            pollfd p{Out_, POLLIN, 0};
            // While output flows, its end is seen at once; the program's end is
            // checked at least every 50 ms.
            int r = ::poll(&p, 1, left < 0 ? 50 : std::min(left, 50));
            if (r > 0) Drain();
            if (Reap(false)) return true;
        } else {
            if (timeoutMs < 0) return Reap(true);
            if (Reap(false)) return true;
            if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
        }
        if (left == 0) return false;
    }
}

void RunningProgram::Kill() {
    R_.Cancelled = true;
    if (Pid_ <= 0) return;
    // A group is signalled only when it is the program's own.
    const bool ownGroup = Group_ == ChildGroup::Own;
    if (ownGroup) ::kill(-Pid_, SIGTERM);
    ::kill(Pid_, SIGTERM);
    // A moment to end on its own, then no choice. It is reaped only after
    // the kill, so until then its number and its group's are no one else's:
    // what it left behind in its group goes too.
    auto ended = [this] {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(Pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == Pid_;
    };
    for (int i = 0; i < 50 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ownGroup) ::kill(-Pid_, SIGKILL);
    ::kill(Pid_, SIGKILL);
    Reap(true);
}

ProcessResult RunProcess(const std::vector<std::string>& args, bool captureOutput, const std::string& workDir) {
    RunningProgram p;
    if (p.Start(args, captureOutput, workDir)) p.Poll(-1);
    return p.Result();
}

pid_t SpawnWithChannel(const std::vector<std::string>& args, int fd3) {
    if (args.empty()) return -1;
    auto argv = Argv(args);
    // A spawn, not a fork: the child shares our memory until its exec, so a
    // large process starts its server without copying its page tables. The
    // channel reaches descriptor 3 by a dup2 from above it (which clears its
    // close-on-exec); nothing else of ours reaches the child.
    int from = fd3;
    if (fd3 >= 0 && fd3 <= 3 && (from = ::fcntl(fd3, F_DUPFD_CLOEXEC, 10)) < 0) return -1;
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        if (from != fd3) ::close(from);
        return -1;
    }
    int keep = 3;
    if (fd3 >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, from, 3);
        keep = 4;
    }
    ::posix_spawn_file_actions_addclosefrom_np(&actions, keep);
    pid_t pid = -1;
    // An exec that fails is reported here, its child already reaped.
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (from != fd3) ::close(from);
    return rc == 0 ? pid : -1;
}

int WaitChild(pid_t pid, int timeoutMs) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        int st = 0;
        pid_t r = ::waitpid(pid, &st, timeoutMs < 0 ? 0 : WNOHANG);
        if (r == pid) return StatusOf(st);
        if (r < 0 && errno != EINTR) return -2;
        if (timeoutMs >= 0) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            if (ms >= timeoutMs) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

} // namespace zv
