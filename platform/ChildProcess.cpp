#include "platform/ChildProcess.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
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

ProcessResult RunProcess(const std::vector<std::string>& args, bool captureOutput, const std::string& workDir) {
    ProcessResult r;
    if (args.empty()) {
        r.Error = "no program";
        return r;
    }
    auto argv = Argv(args);
    int out[2] = {-1, -1};
    int err[2];
    if (captureOutput && ::pipe2(out, O_CLOEXEC) != 0) {
        r.Error = std::strerror(errno);
        return r;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        r.Error = std::strerror(errno);
        return r;
    }
    const char* wd = workDir.empty() ? nullptr : workDir.c_str();
    int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = ::fork();
    if (pid == 0) {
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
        r.Error = std::strerror(errno);
        ::close(err[0]);
        if (captureOutput) ::close(out[0]);
        return r;
    }
    if (captureOutput) {
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n > 0) r.Output.append(buf, static_cast<size_t>(n));
            else if (n < 0 && errno == EINTR) continue;
            else break;
        }
        ::close(out[0]);
    }
    int childErr = 0;
    ssize_t n = ::read(err[0], &childErr, sizeof childErr);
    ::close(err[0]);
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        r.Error = std::strerror(childErr);
        return r;
    }
    r.Started = true;
    r.ExitStatus = StatusOf(st);
    return r;
}

pid_t SpawnWithChannel(const std::vector<std::string>& args, int fd3) {
    if (args.empty()) return -1;
    auto argv = Argv(args);
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return -1;
    if (err[1] <= 3) {
        int moved = ::fcntl(err[1], F_DUPFD_CLOEXEC, 10);
        ::close(err[1]);
        err[1] = moved;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        if (fd3 >= 0) {
            if (fd3 == 3) {
                int fl = ::fcntl(3, F_GETFD);
                ::fcntl(3, F_SETFD, fl & ~FD_CLOEXEC);
            } else if (::dup2(fd3, 3) < 0) {
                ::_exit(127);
            }
        }
        // Nothing else of ours reaches the child.
        int keep = fd3 >= 0 ? 4 : 3;
        for (int fd = keep; fd < 1024; ++fd)
            if (fd != err[1]) ::close(fd);
        ExecChild(argv.data(), err[1]);
    }
    ::close(err[1]);
    if (pid < 0) {
        ::close(err[0]);
        return -1;
    }
    int childErr = 0;
    ssize_t n = ::read(err[0], &childErr, sizeof childErr);
    ::close(err[0]);
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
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
