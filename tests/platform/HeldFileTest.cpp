// A file read in place is read as it was held, whatever another program does
// to it: a writer waits for a copy where a lease binds it, the file is copied
// when it is opened where none does, and only what really could not be kept
// is lost.
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/HeldFile.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include "tests/support/TestSupport.h"
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace zv;

namespace {

std::string Bytes(size_t n, char seed) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
    return s;
}

// Reads through the hold as the store does: a read found not intact is read
// again once the hold has settled; what could not be kept comes back empty.
std::string ReadThrough(HeldFile& h, size_t n) {
    for (int round = 0; round < 4; ++round) {
        const int64_t good = h.GoodUpTo() < 0 ? static_cast<int64_t>(n) : std::min<int64_t>(h.GoodUpTo(), n);
        if (good == 0) return "";
        std::string s(static_cast<size_t>(good), 0);
        bool intact = false;
        {
            HeldFile::Reading r(h, 0, good);
            const ssize_t got = ::pread(r.Fd(), s.data(), s.size(), 0);
            s.resize(got < 0 ? 0 : static_cast<size_t>(got));
            intact = r.Intact(0, good);
        }
        if (intact) return s;
        h.Settle();
    }
    return "not intact";
}

// Runs a command line; its output when it failed.
std::string RunWriter(const std::vector<std::string>& args) {
    const ProcessResult r = RunProcess(args);
    return r.ExitStatus == 0 ? "" : r.Output + " (exit " + std::to_string(r.ExitStatus) + ")";
}

int64_t MtimeOf(const std::string& file) {
    const int fd = OpenFileToRead(file, false);
    const int64_t t = FileStamp::Of(fd).MtimeNs;
    ::close(fd);
    return t;
}

// A file system that keeps its times to whole ticks of a clock the test
// moves (a coarse clock's tick on a file system that keeps nanoseconds, or
// whole seconds as ext3 and FAT keep them): every change made within a tick
// leaves the file's times as they were. A hold that waits for the clock moves
// it on, as time would. Changes are the test's own, each told here once made.
class CoarseTimes {
public:
    CoarseTimes(int64_t tick, int64_t first) : Tick_(tick), Now_(first) {
        FileTimesClockIs([this] { return Now_.load(); },
                         [this](int64_t ns) {
                             std::lock_guard<std::mutex> l(Lock_);
                             while (Now_.load() < ns) Now_ += Tick_;
                         });
        FileTimesAre([this](FileStamp& s) {
            std::lock_guard<std::mutex> l(Lock_);
            s.MtimeNs = Kept(Mtimes_, s.MtimeNs);
            s.CtimeNs = Kept(Ctimes_, s.CtimeNs);
        });
    }
    ~CoarseTimes() {
        FileTimesClockIs({}, {});
        FileTimesAre({});
    }
    CoarseTimes(const CoarseTimes&) = delete;
    CoarseTimes& operator=(const CoarseTimes&) = delete;
    // Makes a change (through the file fd is open on) in the clock's current
    // tick. The real clock is past the last change first, so that each
    // change has real times of its own to tell it by.
    // A look meanwhile waits for the change's times to be kept: one between
    // the change and its keeping would see the real ones. (No change here
    // waits for a look: none breaks a lease.)
    void Change(int fd, const std::function<void()>& change) {
        zvtest::WaitUntil([&] { return Real() > LastReal_; });
        std::lock_guard<std::mutex> l(Lock_);
        change();
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        const int64_t m = NsOf(st.st_mtim), c = NsOf(st.st_ctim);
        // A modification time put back is the one it had.
        Mtimes_.emplace(m, Now_.load());
        Ctimes_[c] = Now_.load();
        LastReal_ = std::max(m, c);
    }
    int64_t Now() const { return Now_.load(); }

private:
    static int64_t NsOf(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }
    static int64_t Real() {
        timespec t {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
        return NsOf(t);
    }
    // Times from before (the real ones) lie long before the test's clock.
    static int64_t Kept(const std::map<int64_t, int64_t>& m, int64_t real) {
        const auto it = m.find(real);
        return it == m.end() ? real : it->second;
    }
    std::mutex Lock_;
    const int64_t Tick_;
    std::atomic<int64_t> Now_;
    std::map<int64_t, int64_t> Mtimes_, Ctimes_;
    int64_t LastReal_ = 0;
};

// The hold settles on a thread of its own: waits until it has.
void WaitWhileLeased(HeldFile& h) {
    zvtest::WaitUntil([&] { return h.State() != HoldState::Leased; });
}

class HeldFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = zvtest::FreshFolder("held");
        Copies = zvtest::FreshFolder("copies");
        // Named files where the copy folder's file system makes no unnamed
        // one (FUSE), each made fresh and exclusively, as the program's are.
        HeldFilesCopyIn(Copies, [this] {
            const std::string name = Copies + "/copy" + std::to_string(++Named);
            const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0) return std::string();
            ::close(fd);
            return name;
        });
        HeldFilesOnNews([this] { ++News; });
        // A local disk unless a test says otherwise: leases bind every writer there.
        FileSystem(Ext4Magic);
    }
    void TearDown() override {
        HeldFilesOnNews({});
        HeldFilesCopyIn({});
        HeldFilesFileSystemTypeIs({});
        HeldFilesLeaseStillHeldIs({});
        HeldFilesBeforeSwap({});
        HeldFilesAfterPiece({});
        HeldFilesUnnamedFileIs({});
        HeldFilesSwapWaits({});
        HeldFilesHeldBack({});
        FileTimesClockIs({}, {});
        FileTimesAre({});
    }
    static void FileSystem(long magic) {
        HeldFilesFileSystemTypeIs([magic](int) { return magic; });
    }
    std::string Dir, Copies;
    std::atomic<int> News{0};
    std::atomic<int> Named{0};
};

} // namespace

// Whatever another program writes, and however the file is held, every read
// meets the file as it was opened and the writer's bytes are in the file. As
// its owner on a local disk the writer waits for a copy; where a lease does
// not bind every writer (FUSE) or cannot be had (another program has it open
// for writing) the file was copied when it was opened, and no one waits.
TEST_F(HeldFileTest, NoWriterEverReachesTheReads) {
    const std::string original = Bytes(3 << 20, 1), other = Bytes(1 << 20, 9);
    const std::string otherFile = zvtest::WriteBytes(Dir + "/other.raw", other);
    struct Writer {
        const char* Name;
        std::function<std::vector<std::string>(const std::string& file)> Args;
        std::function<std::string(const std::string& original)> Leaves;
    };
    const Writer writers[] = {
        {"same length, in place",
         [&](const std::string& f) {
             return std::vector<std::string>{"dd", "if=" + otherFile, "of=" + f, "conv=notrunc", "status=none"};
         },
         [&](const std::string& orig) { return other + orig.substr(other.size()); }},
        {"shorter, truncated and written", [&](const std::string& f) { return std::vector<std::string>{"cp", otherFile, f}; },
         [&](const std::string&) { return other; }},
        {"truncated to nothing", [](const std::string& f) { return std::vector<std::string>{"cp", "/dev/null", f}; },
         [](const std::string&) { return std::string(); }},
    };
    enum class Way { Lease, Fuse, WriterAlreadyThere };
    for (Way way : {Way::Lease, Way::Fuse, Way::WriterAlreadyThere}) {
        FileSystem(way == Way::Fuse ? FuseMagic : Ext4Magic);
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.Name) + (way == Way::Lease ? ", leased"
                                                : way == Way::Fuse ? ", on FUSE"
                                                                   : ", a writer open before"));
            const std::string file = zvtest::WriteBytes(Dir + "/song.raw", original);
            const int writer = way == Way::WriterAlreadyThere ? ::open(file.c_str(), O_WRONLY | O_CLOEXEC) : -1;
            News = 0;
            const int fd = OpenFileToRead(file, false);
            const FileStamp seen = FileStamp::Of(fd);
            std::shared_ptr<HeldFile> h = HeldFile::Hold(file, fd, -1, &seen);
            ::close(fd);
            ASSERT_EQ(h->State(), way == Way::Lease ? HoldState::Leased : HoldState::Copied)
                << "a copy this small is made before the open goes on";
            EXPECT_EQ(zvtest::LeasesOn(file), way == Way::Lease ? 1 : 0);
            if (way != Way::Lease) {
                EXPECT_NE(h->NoLeaseWhy(), "");
            }
            if (writer >= 0) {
                ASSERT_EQ(::pwrite(writer, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
                ::close(writer);
            }
            ASSERT_EQ(RunWriter(w.Args(file)), "");
            EXPECT_EQ(zvtest::ReadBytes(file), w.Leaves(writer >= 0 ? other + original.substr(other.size()) : original));
            WaitWhileLeased(*h);
            EXPECT_EQ(h->State(), HoldState::Copied);
            EXPECT_EQ(ReadThrough(*h, original.size() + 10), original) << "the reads meet the copy";
            EXPECT_FALSE(h->LostSome());
            EXPECT_EQ(h->News.load(), way == Way::Lease) << "a copy made when the writer came is news";
            EXPECT_EQ(zvtest::LeasesOn(file), 0);
            h->Close();
            EXPECT_EQ(zvtest::FilesIn(Copies), std::vector<std::string>{}) << "the copy has no name";
        }
    }
}

// A writer that will not wait (truncate opens without waiting) is refused
// while the copy is made, and gets in when it tries again.
TEST_F(HeldFileTest, AWriterThatWillNotWaitGetsInOnceTheCopyIsMade) {
    const std::string original = Bytes(1 << 20, 7);
    const std::string file = zvtest::WriteBytes(Dir + "/song.raw", original);
    std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
    ASSERT_EQ(h->State(), HoldState::Leased);
    const ProcessResult first = RunProcess({"truncate", "-s", "0", file});
    EXPECT_NE(first.ExitStatus, 0);
    EXPECT_NE(first.Output.find("Resource temporarily unavailable"), std::string::npos) << first.Output;
    WaitWhileLeased(*h);
    ASSERT_EQ(h->State(), HoldState::Copied);
    EXPECT_EQ(RunWriter({"truncate", "-s", "0", file}), "");
    EXPECT_EQ(zvtest::ReadBytes(file), "");
    EXPECT_EQ(ReadThrough(*h, original.size()), original);
}

// A change of times alone changes no byte: it costs nothing, whether it
// comes by itself (touch opens the file without waiting, is refused, then
// sets the times) or long before a real writer.
TEST_F(HeldFileTest, AChangeOfTimesAloneCostsNothing) {
    const std::string original = Bytes(1 << 20, 5), other = Bytes(4000, 2);
    const std::string otherFile = zvtest::WriteBytes(Dir + "/other.raw", other);
    struct Case {
        const char* Name;
        std::vector<std::vector<std::string>> Steps;
        bool Rewritten;
    };
    const std::string file = Dir + "/song.raw";
    const Case cases[] = {
        {"touch", {{"touch", file}}, false},
        {"touch -d", {{"touch", "-d", "2020-01-01", file}}, false},
        {"times set, then cp", {{"UTIME"}, {"cp", otherFile, file}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        zvtest::WriteBytes(file, original);
        const int64_t before = MtimeOf(file);
        std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
        ASSERT_EQ(h->State(), HoldState::Leased);
        const uint64_t lost = HeldFilesChanged();
        for (const std::vector<std::string>& step : c.Steps) {
            if (step[0] == "UTIME") {
                // Sets the times without opening the file: no lease breaks.
                const struct timespec t[2] = {{1000000000, 0}, {1000000000, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
                EXPECT_EQ(h->State(), HoldState::Leased);
                continue;
            }
            const ProcessResult r = RunProcess(step);
            ASSERT_EQ(r.ExitStatus, 0) << r.Output;
        }
        WaitWhileLeased(*h);
        EXPECT_EQ(ReadThrough(*h, original.size()), original);
        EXPECT_FALSE(h->LostSome()) << h->Why();
        EXPECT_EQ(HeldFilesChanged(), lost);
        EXPECT_EQ(zvtest::ReadBytes(file), c.Rewritten ? other : original);
        EXPECT_NE(MtimeOf(file), before) << "the times did change";
    }
}

// A read already in the kernel when the copy is made keeps the original file
// it began on: the copy takes the original's place only once that read is
// done, so the writer cannot get in under it. The read here resolves the
// descriptor first, as a read in the kernel has.
TEST_F(HeldFileTest, AReadInTheKernelIsNeverCrossedByTheCopy) {
    const std::string original = Bytes(2 << 20, 3), zeros(1 << 20, 0);
    const std::string zeroFile = zvtest::WriteBytes(Dir + "/zeros.raw", zeros);
    const std::string file = zvtest::WriteBytes(Dir + "/song.raw", original);
    std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
    ASSERT_EQ(h->State(), HoldState::Leased);
    std::atomic<bool> copied{false}, waits{false};
    HeldFilesBeforeSwap([&] { copied = true; });
    HeldFilesSwapWaits([&] { waits = true; });
    RunningProgram writer;
    std::string read;
    bool intact = false;
    {
        HeldFile::Reading r(*h);
        const int inKernel = ::fcntl(r.Fd(), F_DUPFD_CLOEXEC, 0);
        ASSERT_TRUE(writer.Start({"dd", "if=" + zeroFile, "of=" + file, "conv=notrunc", "status=none"}, true));
        zvtest::WaitUntil([&] { return copied.load(); });
        ASSERT_TRUE(copied) << "the writer came and the copy is whole";
        // The copy waits for this read before it takes the original's place;
        // one that did not has let the writer in, and the writer is done.
        ASSERT_TRUE(zvtest::WaitUntil([&] { return waits.load() || writer.Poll(0); }));
        read.resize(original.size());
        ASSERT_EQ(::pread(inKernel, read.data(), read.size(), 0), static_cast<ssize_t>(read.size()));
        ::close(inKernel);
        intact = r.Intact(0, static_cast<int64_t>(read.size()));
        EXPECT_EQ(zvtest::LeasesOn(file), 1) << "the writer still waits";
    }
    EXPECT_TRUE(read == original) << "the read met the other program's bytes";
    EXPECT_TRUE(intact);
    writer.Poll(-1);
    EXPECT_EQ(writer.Result().ExitStatus, 0);
    EXPECT_EQ(h->State(), HoldState::Copied);
    EXPECT_EQ(ReadThrough(*h, original.size()), original);
    EXPECT_EQ(zvtest::ReadBytes(file), zeros + original.substr(zeros.size()));
}

// Reads one after another, however they overlap, never keep the copy from
// taking the original's place: the writer waits for the reads under way only.
TEST_F(HeldFileTest, ARunOfReadsNeverKeepsTheCopyOut) {
    const std::string original = Bytes(8 << 20, 5);
    const std::string file = zvtest::WriteBytes(Dir + "/song.raw", original);
    std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
    ASSERT_EQ(h->State(), HoldState::Leased);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, wrong{0};
    // Two readers, so that one always reads while the other begins.
    auto read = [&] {
        std::string buf(1 << 20, 0);
        while (!stop) {
            HeldFile::Reading r(*h);
            const size_t at = (static_cast<size_t>(reads) % 8) << 20;
            if (::pread(r.Fd(), buf.data(), buf.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(buf.size()) ||
                buf.compare(0, buf.size(), original, at, buf.size()) != 0)
                ++wrong;
            ++reads;
        }
    };
    std::thread reader(read), another(read);
    while (reads < 20) ::usleep(1000);
    ASSERT_EQ(RunWriter({"dd", "if=/dev/zero", "of=" + file, "bs=1M", "count=1", "conv=notrunc", "status=none"}), "");
    stop = true;
    reader.join();
    another.join();
    EXPECT_EQ(h->State(), HoldState::Copied);
    // A copy the reads kept out would have met the end of the writer's wait.
    EXPECT_FALSE(h->LostSome()) << "the writer waited while the reads went on: " << h->Why();
    EXPECT_EQ(wrong.load(), 0);
}

// The time a writer waits can run out before the copy is whole (a slow disk,
// a huge file; here the kernel's answer is stood in for). What was copied
// while the lease was still seen held is kept, to within a piece of the copy
// (a piece takes about a twentieth of a second); the rest is lost, said and
// never read; a read during the break once the lease is gone is not intact.
TEST_F(HeldFileTest, ALeaseThatRanOutKeepsOnlyWhatWasCopiedInTime) {
    const std::string original = Bytes(48 << 20, 7);
    const int64_t inTime = (int64_t(20) << 20) + 12345, piece = int64_t(8) << 20;
    struct Case {
        const char* Name;
        std::function<bool(int64_t copied)> Held;
        int64_t KeptFrom, KeptTo;
    };
    const Case cases[] = {
        {"ran out part way through a piece", [&](int64_t c) { return c >= 0 && c <= inTime; }, inTime - piece, inTime},
        {"ran out before the copy began", [](int64_t) { return false; }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = zvtest::WriteBytes(Dir + "/long.raw", original);
        std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
        ASSERT_EQ(h->State(), HoldState::Leased);
        const uint64_t lost = HeldFilesChanged();
        News = 0;
        HeldFilesLeaseStillHeldIs(c.Held);
        ASSERT_EQ(RunWriter({"dd", "if=/dev/zero", "of=" + file, "bs=1M", "count=1", "conv=notrunc", "status=none"}), "");
        WaitWhileLeased(*h);
        HeldFilesLeaseStillHeldIs({});
        EXPECT_GE(h->GoodUpTo(), c.KeptFrom);
        EXPECT_LE(h->GoodUpTo(), c.KeptTo);
        EXPECT_TRUE(h->LostSome());
        EXPECT_NE(h->Why().find("ran out"), std::string::npos) << h->Why();
        EXPECT_EQ(HeldFilesChanged(), lost + 1);
        EXPECT_EQ(News.load(), 1);
        EXPECT_TRUE(ReadThrough(*h, original.size()) == original.substr(0, static_cast<size_t>(std::max<int64_t>(0, h->GoodUpTo()))));
        EXPECT_EQ(zvtest::LeasesOn(file), 0);
        h->Close();
    }
}

// Which file systems a lease binds is known by their type: local disk and
// memory ones are leased, one that only reads needs nothing, and every other
// (FUSE, overlay, network) is copied when opened, whatever lease it grants.
TEST_F(HeldFileTest, OnlyFileSystemsWhoseLeasesBindEveryWriterAreLeased) {
    const std::string file = zvtest::WriteBytes(Dir + "/song.raw", Bytes(100000, 4));
    const struct {
        long Magic;
        HoldState Held;
    } types[] = {
        {Ext4Magic, HoldState::Leased},   {TmpfsMagic, HoldState::Leased}, {0x58465342, HoldState::Leased},
        {FuseMagic, HoldState::Copied},   {OverlayMagic, HoldState::Copied}, {NfsMagic, HoldState::Copied},
        {0x12345678, HoldState::Copied},  {SquashfsMagic, HoldState::Plain},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.Magic);
        FileSystem(t.Magic);
        std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
        EXPECT_EQ(h->State(), t.Held);
        EXPECT_EQ(zvtest::LeasesOn(file), t.Held == HoldState::Leased ? 1 : 0);
        EXPECT_EQ(HeldFilesDescriptors(), 1);
        h->Close();
        EXPECT_EQ(HeldFilesDescriptors(), 0);
    }
}

// Where no lease binds and not even a copy can be made (no room), the file is
// watched: size and both times are asked around each read and every second,
// so a change is told at once, and a rewrite that puts the modification time
// back is seen too; the user is told at the start what room the copy needed,
// and where.
TEST_F(HeldFileTest, WithoutRoomForACopyAChangeIsSeenEvenWithItsTimePutBack) {
    const std::string original = Bytes(1 << 20, 6);
    const std::string file = zvtest::WriteBytes(Dir + "/song.raw", original);
    FileSystem(FuseMagic);
    std::shared_ptr<HeldFile> h;
    {
        zvtest::DiskFull full;
        h = HeldFile::Open(file, -1);
    }
    ASSERT_EQ(h->State(), HoldState::Watched);
    const HeldFile::NoCopy n = h->NoCopyMade();
    EXPECT_EQ(n.Folder, Copies);
    EXPECT_EQ(n.Err, ENOSPC);
    EXPECT_EQ(n.Needed, int64_t(original.size()));
    EXPECT_EQ(ReadThrough(*h, original.size()), original);
    // An in-place rewrite, its modification time put back (as a tag editor does).
    const int fd = OpenFileToRead(file, false);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    ::usleep(20000);
    const int w = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::pwrite(w, "xxxx", 4, 100), 4);
    ::close(w);
    const struct timespec t[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
    // Seen without a read, and told: the news comes after the hold is Lost.
    ASSERT_TRUE(zvtest::WaitUntil([&] { return News.load() > 0; })) << "the change was never told";
    EXPECT_EQ(h->State(), HoldState::Lost);
    EXPECT_EQ(News.load(), 1);
    EXPECT_EQ(ReadThrough(*h, original.size()), "");
    EXPECT_EQ(h->State(), HoldState::Lost);
    EXPECT_EQ(h->GoodUpTo(), 0);
    EXPECT_NE(h->Why(), "");
}

// Another user's file cannot be leased: it is copied when it is opened, and
// what is written to it afterwards never reaches the reads.
TEST_F(HeldFileTest, AnotherUsersFileIsCopiedWhenOpened) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to be a second user";
    if (std::string why = zvtest::SecondUserCannotEnterTestFolders(); !why.empty()) GTEST_SKIP() << why;
    const std::string original = Bytes(4096, 2);
    const std::string file = zvtest::WriteBytes(Dir + "/theirs.raw", original);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
    // The copy folder is the user's own, as the run folder is.
    ASSERT_EQ(::chmod(Copies.c_str(), 0777), 0);
    const std::string said = zvtest::RunUnprivileged([&] {
        std::string out;
        try {
            std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
            out += h->State() == HoldState::Copied ? "copied" : "not copied";
            out += ", " + h->NoLeaseWhy();
            const int fd = ::open(file.c_str(), O_WRONLY);
            out += fd >= 0 && ::pwrite(fd, "x", 1, 100) == 1 ? ", written" : ", not written";
            if (fd >= 0) ::close(fd);
            out += ReadThrough(*h, original.size()) == original ? ", as opened" : ", other bytes";
        } catch (const VbError& e) {
            out += e.Description;
        }
        return out;
    });
    EXPECT_EQ(said, "copied, It belongs to another user., written, as opened");
}

// Once closed, nothing of a hold is left: no lease, no lock, no descriptor.
// A file that changed between the reader's look and the hold is refused.
TEST_F(HeldFileTest, NothingIsLeftAfterwardsAndAFileChangedWhileOpeningIsRefused) {
    const std::string file = zvtest::WriteBytes(Dir + "/ours.raw", Bytes(4096, 4));
    const int fd = OpenFileToRead(file, false);
    const FileStamp seen = FileStamp::Of(fd);
    std::shared_ptr<HeldFile> h = HeldFile::Hold(file, fd, -1, &seen);
    EXPECT_EQ(h->State(), HoldState::Leased);
    EXPECT_TRUE(HeldByReaders(file)) << "the shared lock keeps other instances' writers out";
    h->Unlock();
    EXPECT_FALSE(HeldByReaders(file));
    h->Close();
    EXPECT_EQ(zvtest::LeasesOn(file), 0);
    EXPECT_EQ(HeldFilesDescriptors(), 0);

    ::usleep(20000);
    ASSERT_EQ(RunWriter({"touch", file}), "");
    try {
        HeldFile::Hold(file, fd, -1, &seen);
        ADD_FAILURE() << "a file changed since it was read is held";
    } catch (const VbError& e) {
        EXPECT_NE(e.Description.find("changed this file while it was being opened"), std::string::npos);
    }
    EXPECT_EQ(HeldFilesDescriptors(), 0);
    EXPECT_FALSE(HeldByReaders(file));
    ::close(fd);
}

// Where the file must be copied (FUSE here), a long file is copied on a thread
// of its own: the open returns at once, and while the copy goes on every read
// meets the file as it was opened (it is watched). Then the copy takes its
// place, nothing is lost and nothing is news. A hold closed part way stops
// its copy and leaves nothing behind.
TEST_F(HeldFileTest, ALongCopyGoesOnWhileTheFileIsRead) {
    const std::string original = Bytes(24 << 20, 3);
    const std::string file = zvtest::WriteBytes(Dir + "/long.raw", original);
    FileSystem(FuseMagic);
    std::atomic<int> pieces{0};
    HeldFilesAfterPiece([&](int64_t) {
        ++pieces;
        ::usleep(20000);
    });
    for (bool closedPartWay : {false, true}) {
        SCOPED_TRACE(closedPartWay ? "closed part way" : "copied whole");
        News = 0;
        pieces = 0;
        std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
        ASSERT_EQ(h->State(), HoldState::Copying) << "the open does not wait for the copy";
        EXPECT_LT(h->CopyDone(), 1.0);
        EXPECT_EQ(ReadThrough(*h, original.size()), original);
        if (closedPartWay) {
            h->Close();
            const int at = pieces;
            ::usleep(100000);
            EXPECT_EQ(pieces.load(), at) << "the copy stopped";
            EXPECT_EQ(zvtest::FilesIn(Copies), std::vector<std::string>{});
            EXPECT_EQ(HeldFilesDescriptors(), 0);
            continue;
        }
        h->WaitForCopy();
        EXPECT_EQ(h->State(), HoldState::Copied);
        EXPECT_GT(pieces.load(), 3) << "copied a piece at a time";
        EXPECT_EQ(ReadThrough(*h, original.size()), original);
        EXPECT_FALSE(h->LostSome());
        EXPECT_FALSE(h->News.load()) << "a copy that kept everything is no news";
        EXPECT_EQ(News.load(), 2) << "its reader hears that it began and that it can be read by name";
        h->Close();
    }
}

// The playback server reads the same file for a call the window waits on
// (play begins): the copy aside holds back until the call is answered.
TEST_F(HeldFileTest, ACopyAsideHoldsBackWhileAnotherProcessReadsForTheWindow) {
    const std::string original = Bytes(8 << 20, 7);
    const std::string file = zvtest::WriteBytes(Dir + "/played.raw", original);
    FileSystem(FuseMagic);
    std::atomic<int> pieces{0};
    std::atomic<bool> heldBack{false};
    HeldFilesAfterPiece([&](int64_t) { ++pieces; });
    HeldFilesHeldBack([&] { heldBack = true; });
    std::shared_ptr<HeldFile> h;
    {
        HeldFilesReadElsewhere call;
        h = HeldFile::Open(file, -1);
        ASSERT_EQ(h->State(), HoldState::Copying);
        EXPECT_EQ(ReadThrough(*h, original.size()), original);
        // The copy came to its first piece and holds back; one that did not
        // copies pieces meanwhile.
        ASSERT_TRUE(zvtest::WaitUntil([&] { return heldBack.load() || pieces.load() > 0; }));
        EXPECT_EQ(pieces.load(), 0) << "the copy went on during the call";
    }
    h->WaitForCopy();
    EXPECT_EQ(h->State(), HoldState::Copied);
    EXPECT_GT(pieces.load(), 0);
    EXPECT_EQ(ReadThrough(*h, original.size()), original);
    h->Close();
}

// A copy aside asks the disk for its pieces only, one at a time, so that any
// other read of that disk (the window's) waits behind one piece at most; also
// once another read of the file (a file dialog's look at its start) left a
// page marked for the kernel's read-ahead, which would have the copy read
// ahead of itself a window at a time, whatever it advised. What is in memory
// already (a file just written or read) is taken from there: not a byte of it
// is read from the disk again.
TEST_F(HeldFileTest, ACopyAsideAsksTheDiskForWhatIsNotInMemoryOnly) {
    if (const std::string why = zvtest::DiskReadsUncountedWhy(Dir); !why.empty()) GTEST_SKIP() << why;
    if (zvtest::FilesCloneBetween(Dir, Copies)) GTEST_SKIP() << "a copy here is cloned: it reads nothing from the disk";
    constexpr int64_t Size = int64_t(24) << 20, Half = Size / 2;
    const std::string original = Bytes(static_cast<size_t>(Size), 5);
    const std::string file = Dir + "/looked.raw";
    FileSystem(FuseMagic);
    struct Case {
        const char* Name;
        int64_t InMemoryFrom;   // the pages from here on are in memory (Size: none)
    };
    for (const Case& c : {Case{"none in memory, its start looked at", Size}, Case{"all in memory (just written)", 0},
                          Case{"its second half in memory", Half}}) {
        SCOPED_TRACE(c.Name);
        zvtest::WriteBytes(file, original);
        if (c.InMemoryFrom > 0) {
            ASSERT_TRUE(zvtest::DropFromMemory(file));
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            std::string start(4096, 0);
            ASSERT_EQ(::pread(fd, start.data(), start.size(), 0), 4096);
            std::string rest(static_cast<size_t>(Size - std::min(c.InMemoryFrom, Size)), 0);
            if (!rest.empty()) {
                ASSERT_EQ(::pread(fd, rest.data(), rest.size(), c.InMemoryFrom), ssize_t(rest.size()));
            }
            ::close(fd);
        }
        // What is in memory stays there until the copy is done: a busy
        // machine would otherwise take some back meanwhile.
        const zvtest::KeptInMemory first(file, 0, 4096), rest(file, c.InMemoryFrom, Size);
        // After each piece, on the copy's thread: what it asked of the disk so far.
        std::mutex lock;
        std::vector<std::pair<int64_t, int64_t>> asked;   // copied, read from the disk
        HeldFilesAfterPiece([&](int64_t copied) {
            const int64_t read = zvtest::DiskBytesReadHere();
            std::lock_guard<std::mutex> l(lock);
            asked.emplace_back(copied, read);
        });
        std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
        ASSERT_EQ(h->State(), HoldState::Copying);
        h->WaitForCopy();
        HeldFilesAfterPiece({});
        ASSERT_EQ(h->State(), HoldState::Copied);
        EXPECT_EQ(ReadThrough(*h, original.size()), original);
        std::lock_guard<std::mutex> l(lock);
        ASSERT_FALSE(asked.empty());
        // The copy's thread began counting at 0; what it read at most is the
        // pages of its pieces not in memory (and one page at the start).
        for (const auto& [copied, read] : asked) {
            const int64_t notInMemory = std::min(copied, c.InMemoryFrom) + 4096;
            ASSERT_LE(read, notInMemory) << "the copy asked the disk for more than its pieces not in memory by the time it "
                                            "held "
                                         << copied << " bytes";
        }
        h->Close();
    }
}

// A change seen while the file is being copied keeps what was copied before
// it, and the rest is lost and said: never a byte of the other program's. A
// rename over the file's name changes no byte of it, and costs nothing: a
// read then is served while the copy is held back, never after it.
TEST_F(HeldFileTest, AChangeDuringTheCopyKeepsWhatWasCopiedBeforeIt) {
    const std::string original = Bytes(24 << 20, 8), other = Bytes(1 << 20, 1);
    const std::string otherFile = zvtest::WriteBytes(Dir + "/other.raw", other);
    FileSystem(FuseMagic);
    const std::string file = Dir + "/song.raw";
    struct Case {
        const char* Name;
        std::vector<std::string> Writer;
        bool Costs;
    };
    const Case cases[] = {
        {"in place", {"dd", "if=" + otherFile, "of=" + file, "conv=notrunc", "status=none"}, true},
        {"shorter", {"cp", otherFile, file}, true},
        {"truncated to nothing", {"truncate", "-s", "0", file}, true},
        {"renamed over", {"mv", otherFile + ".mv", file}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        zvtest::WriteBytes(file, original);
        zvtest::WriteBytes(otherFile + ".mv", other);
        std::atomic<int64_t> wroteAt{-1};
        std::atomic<bool> readDone{false};
        HeldFilesAfterPiece([&](int64_t copied) {
            if (wroteAt >= 0 || copied < (int64_t(8) << 20)) return;
            EXPECT_EQ(RunWriter(c.Writer), "");
            wroteAt = copied;
            // A change of names alone: the copy is held here until the read is done.
            if (!c.Costs && !zvtest::WaitUntil([&] { return readDone.load(); }))
                ADD_FAILURE() << "the read waited for the copy";
        });
        const uint64_t lost = HeldFilesChanged();
        std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
        if (!c.Costs) {
            ASSERT_TRUE(zvtest::WaitUntil([&] { return wroteAt >= 0 || h->State() != HoldState::Copying; }));
            ASSERT_GE(wroteAt, 0) << "the copy ended before the file was renamed over";
            EXPECT_TRUE(ReadThrough(*h, original.size()) == original);
            EXPECT_EQ(h->State(), HoldState::Copying) << "the read was done only once the copy was";
            readDone = true;
        }
        h->WaitForCopy();
        HeldFilesAfterPiece({});
        ASSERT_GE(wroteAt, 0);
        EXPECT_EQ(h->State(), HoldState::Copied);
        const std::string read = ReadThrough(*h, original.size());
        if (c.Costs) {
            EXPECT_EQ(h->GoodUpTo(), wroteAt) << "kept up to the piece the writer came after";
            EXPECT_TRUE(read == original.substr(0, static_cast<size_t>(wroteAt)));
            EXPECT_TRUE(h->News.load());
            EXPECT_NE(h->Why().find("changed it while it was being copied"), std::string::npos) << h->Why();
            EXPECT_EQ(HeldFilesChanged(), lost + 1);
        } else {
            EXPECT_FALSE(h->LostSome()) << h->Why();
            EXPECT_TRUE(read == original);
            EXPECT_EQ(HeldFilesChanged(), lost);
        }
        h->Close();
    }
}

// Another program writes the file while it is copied. What the holds can see
// it do is a change, which keeps only what was copied before: a write that
// leaves the file as long as it was, or shorter, or its last bytes read at
// the open changed. Growth hides whatever else came with it (the file cut
// short and made longer again in one go, its middle rewritten), so once it
// has grown only what was copied before is vouched for as the file was
// opened, and the hold says up to where; the rest reads as the file held it
// when it was copied or read. Never is a byte the other program wrote read
// where the hold vouches for the file as opened, during the copy or after.
TEST_F(HeldFileTest, GrowthLeavesSureOnlyWhatWasCopiedBeforeIt) {
    constexpr int64_t Size = int64_t(24) << 20, At = int64_t(8) << 20;   // copied when the other program comes
    // The file ends in silence, as a recording often does: cut short and
    // made longer again, it ends in the same zeros.
    std::string original = Bytes(static_cast<size_t>(Size), 3);
    std::fill(original.end() - (128 << 10), original.end(), '\0');
    const std::string file = Dir + "/take.raw", other = Dir + "/other.raw";
    FileSystem(FuseMagic);
    auto write = [&](const std::string& bytes, int64_t at) {
        const int w = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(w, 0);
        EXPECT_EQ(::pwrite(w, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
        ::close(w);
    };
    const std::string foreign = Bytes(1 << 20, 9);
    auto append = [&] { write(Bytes(2 << 20, 5), static_cast<int64_t>(std::filesystem::file_size(file))); };
    auto middle = [&] { write(foreign, int64_t(16) << 20); };   // not copied yet
    auto start = [&] { write(foreign, int64_t(2) << 20); };     // copied already
    auto cut = [&](int64_t size) { ASSERT_EQ(::truncate(file.c_str(), size), 0); };
    enum class Then { Changed, Grew, Nothing };
    struct Case {
        const char* Name;
        // One after each piece of the copy from At on: the copy looks at the file between them.
        std::vector<std::function<void()>> Steps;
        Then Is;
        bool OnlyAdded = false;   // what it held at the open is all still there
    };
    const Case cases[] = {
        {"rewrites the middle not yet copied and adds to it", {[&] { middle(), append(); }}, Then::Grew},
        {"rewrites what was copied and adds to it", {[&] { start(), append(); }}, Then::Grew},
        {"cut short and made longer than it was in one go", {[&] { cut(1 << 20), cut(Size + (1 << 20)); }}, Then::Grew},
        {"only adds to it (a recording)", {append, append}, Then::Grew, true},
        {"cut short, then made longer than it was",
         {[&] { cut(1 << 20); }, [&] { cut(Size + (1 << 20)); }},
         Then::Changed},
        {"rewrites the middle, as long as it was", {middle}, Then::Changed},
        // Once it has grown, a rewrite that leaves it as long looks just like
        // a recorder's header written again: as growth, only what was copied
        // before is sure.
        {"adds to it, then rewrites the middle not yet copied", {append, middle}, Then::Grew},
        {"rewrites the middle and puts its times back",
         {[&] {
             struct stat st {};
             ASSERT_EQ(::stat(file.c_str(), &st), 0);
             middle();
             const struct timespec t[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
         }},
         Then::Changed},
        {"adds to it and rewrites the last bytes read at the open", {[&] { append(), write(foreign, Size - 4096); }},
         Then::Changed},
        {"adds to it, then cuts it shorter than it had grown", {append, [&] { cut(Size + (1 << 20)); }}, Then::Changed},
        {"renamed over", {[&] { EXPECT_EQ(RunWriter({"mv", other, file}), ""); }}, Then::Nothing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        zvtest::WriteBytes(file, original);
        zvtest::WriteBytes(other, foreign);
        std::atomic<size_t> step{0};
        std::atomic<int64_t> heldAt{-1}, lastAt{-1};
        std::atomic<bool> written{false}, readDone{false};
        HeldFilesAfterPiece([&](int64_t copied) {
            if (copied < At || step >= c.Steps.size()) return;
            if (heldAt < 0) heldAt = copied;
            lastAt = copied;
            c.Steps[step++]();
            if (step < c.Steps.size()) return;
            written = true;
            // Held here while the file is read: what is not copied yet is read then.
            if (c.Is == Then::Grew && !zvtest::WaitUntil([&] { return readDone.load(); }))
                ADD_FAILURE() << "never read";
        });
        std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
        // What the hold vouches for as the file was opened is the file as opened.
        auto vouched = [&](const std::string& read) {
            int64_t sure = h->GoodUpTo() < 0 ? Size : h->GoodUpTo();
            if (h->Grew()) sure = std::min(sure, h->AsOpenedUpTo());
            sure = std::min<int64_t>(sure, static_cast<int64_t>(read.size()));
            return read.compare(0, static_cast<size_t>(sure), original, 0, static_cast<size_t>(sure)) == 0;
        };
        if (c.Is == Then::Grew) {
            ASSERT_TRUE(zvtest::WaitUntil([&] { return written.load(); }));
            const std::string during = ReadThrough(*h, original.size());
            readDone = true;
            EXPECT_EQ(during.size(), original.size());
            EXPECT_TRUE(vouched(during)) << "read during the copy";
        }
        h->WaitForCopy();
        HeldFilesAfterPiece({});
        ASSERT_GE(heldAt, 0);
        EXPECT_EQ(h->State(), HoldState::Copied);
        const std::string read = ReadThrough(*h, original.size());
        EXPECT_TRUE(vouched(read)) << "read after the copy";
        switch (c.Is) {
        case Then::Changed:
            EXPECT_EQ(h->GoodUpTo(), lastAt) << "kept what was copied before the change";
            EXPECT_TRUE(read == original.substr(0, static_cast<size_t>(lastAt)));
            EXPECT_NE(h->Why().find("changed it while it was being copied"), std::string::npos) << h->Why();
            break;
        case Then::Grew:
            EXPECT_FALSE(h->LostSome()) << h->Why();
            EXPECT_EQ(h->AsOpenedUpTo(), heldAt) << "sure only up to what was copied before it grew";
            EXPECT_EQ(read.size(), original.size());
            EXPECT_TRUE(h->News.load());
            break;
        case Then::Nothing:
            EXPECT_FALSE(h->LostSome()) << h->Why();
            EXPECT_FALSE(h->Grew());
            break;
        }
        if (c.OnlyAdded) {
            EXPECT_TRUE(read == original) << "all it held when it was opened";
        }
        h->Close();
    }
}

// Where the copy folder's file system makes no unnamed file (FUSE and network
// file systems refuse them), the copy is a named file there, only its user's:
// at the open and for a writer's break alike. Its name is handed on once the
// copy is in place; a copy whose name no one took goes with its hold.
TEST_F(HeldFileTest, WhereNoUnnamedFileCanBeMadeTheCopyIsNamed) {
    const std::string original = Bytes(2 << 20, 4);
    int made = 0;
    HeldFilesCopyIn(Copies, [&] {
        const std::string name = Copies + "/named" + std::to_string(++made);
        const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        ::close(fd);
        return name;
    });
    HeldFilesUnnamedFileIs([](const std::string&) {
        errno = EOPNOTSUPP;
        return -1;
    });
    for (bool atTheOpen : {true, false}) {
        for (bool taken : {true, false}) {
            SCOPED_TRACE(std::string(atTheOpen ? "at the open" : "for a writer") + (taken ? ", name taken" : ""));
            FileSystem(atTheOpen ? FuseMagic : Ext4Magic);
            const std::string file = zvtest::WriteBytes(Dir + "/song.raw", original);
            std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
            if (!atTheOpen) {
                ASSERT_EQ(h->State(), HoldState::Leased);
                ASSERT_EQ(RunWriter({"cp", "/dev/null", file}), "");
                WaitWhileLeased(*h);
            }
            ASSERT_EQ(h->State(), HoldState::Copied);
            EXPECT_EQ(ReadThrough(*h, original.size()), original);
            const std::string name = Copies + "/named" + std::to_string(made);
            EXPECT_EQ(zvtest::FilesIn(Copies), std::vector<std::string>{"named" + std::to_string(made)});
            struct stat st {};
            ASSERT_EQ(::stat(name.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            if (taken) {
                EXPECT_EQ(h->TakeCopyName(), name);
                EXPECT_EQ(h->TakeCopyName(), "") << "handed on once";
            }
            h->Close();
            EXPECT_EQ(zvtest::FilesIn(Copies).size(), taken ? 1u : 0u);
            if (taken) {
                EXPECT_EQ(zvtest::ReadBytes(name), original);
                std::filesystem::remove(name);
            }
        }
    }
}

// Every writer's break is answered within its time, whatever another file's
// read does: a watched file whose check must wait for a long read of it (held
// up here) keeps no other file's writer waiting.
TEST_F(HeldFileTest, ABreakIsAnsweredWhileAWatchedFilesReadIsHeldUp) {
    const std::string watchedFile = zvtest::WriteBytes(Dir + "/watched.raw", Bytes(1 << 20, 2));
    const std::string leasedFile = zvtest::WriteBytes(Dir + "/leased.raw", Bytes(8 << 20, 3));
    FileSystem(FuseMagic);
    std::shared_ptr<HeldFile> watched;
    {
        zvtest::DiskFull full;
        watched = HeldFile::Open(watchedFile, -1);
    }
    ASSERT_EQ(watched->State(), HoldState::Watched);
    FileSystem(Ext4Magic);
    std::shared_ptr<HeldFile> leased = HeldFile::Open(leasedFile, -1);
    ASSERT_EQ(leased->State(), HoldState::Leased);
    {
        // A read of the watched file that does not end, while another
        // program changes it: its check, once a second, waits for the read.
        HeldFile::Reading longRead(*watched);
        ASSERT_EQ(RunWriter({"dd", "if=/dev/zero", "of=" + watchedFile, "bs=1k", "count=1", "conv=notrunc", "status=none"}), "");
        ::usleep(1500000);
        ASSERT_EQ(RunWriter({"dd", "if=/dev/zero", "of=" + leasedFile, "bs=1k", "count=1", "conv=notrunc", "status=none"}), "");
        WaitWhileLeased(*leased);
        EXPECT_EQ(watched->State(), HoldState::Watched) << "its check still waits";
    }
    EXPECT_EQ(leased->State(), HoldState::Copied);
    // Answered only when its time ran out, the copy would have kept nothing.
    EXPECT_FALSE(leased->LostSome()) << "the writer was answered only when its time ran out: " << leased->Why();
    zvtest::WaitUntil([&] { return watched->State() != HoldState::Watched; });
    EXPECT_EQ(watched->State(), HoldState::Lost) << "seen once the read was done";
}

// With no descriptor free, a writer's break cannot be answered with a copy:
// what was lost says what ran out, not that a time did.
TEST_F(HeldFileTest, NoDescriptorFreeIsToldAsSuch) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers need descriptors of their own to check memory";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers need descriptors of their own to check memory";
#endif
#endif
    const std::string file = zvtest::WriteBytes(Dir + "/song.raw", Bytes(1 << 20, 5));
    std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
    ASSERT_EQ(h->State(), HoldState::Leased);
    RunningProgram writer;
    ASSERT_TRUE(writer.Start({"sh", "-c", "sleep 0.5; exec dd if=/dev/zero of=" + file + " bs=1k count=1 conv=notrunc status=none"}));
    std::vector<int> taken;
    {
        // Every descriptor the limit leaves is taken until the break is answered.
        zvtest::SoftLimit low(RLIMIT_NOFILE, static_cast<uint64_t>(zvtest::FilesIn("/proc/self/fd").size()) + 8);
        ASSERT_TRUE(low.Set());
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
        WaitWhileLeased(*h);
        for (int fd : taken) ::close(fd);
    }
    writer.Poll(-1);
    EXPECT_EQ(h->State(), HoldState::Lost);
    const std::string why = h->Why();
    EXPECT_NE(why.find("Too many files are open"), std::string::npos) << why;
    EXPECT_EQ(why.find("ran out"), std::string::npos) << why;
}

// A copy between file systems that cannot copy themselves (the kernel moves
// the bytes then) is the file as opened, whole.
TEST_F(HeldFileTest, ACopyIntoAnotherFileSystemIsWhole) {
    zvtest::SmallDisk disk(40 << 10);
    if (disk.Path().empty()) GTEST_SKIP() << "needs root to mount another file system";
    HeldFilesCopyIn(disk.Path());
    const std::string original = Bytes((24 << 20) + 12345, 9);
    const std::string file = zvtest::WriteBytes(Dir + "/song.raw", original);
    FileSystem(FuseMagic);
    std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
    h->WaitForCopy();
    ASSERT_EQ(h->State(), HoldState::Copied);
    ASSERT_EQ(RunWriter({"cp", "/dev/null", file}), "");
    EXPECT_TRUE(ReadThrough(*h, original.size()) == original);
    EXPECT_FALSE(h->LostSome());
    h->Close();
}

// A copy from the open that runs out of room part way (another program filled
// the disk meanwhile) is given up: the file is watched instead, as if there
// had been no room at the open, and that is news. Nothing of it is lost.
TEST_F(HeldFileTest, ACopyThatRunsOutOfRoomPartWayLeavesTheFileWatched) {
    zvtest::SmallDisk disk(12 << 10);
    if (disk.Path().empty()) GTEST_SKIP() << "needs root to mount a small disk";
    HeldFilesCopyIn(disk.Path());
    const std::string original = Bytes(8 << 20, 6);
    const std::string file = zvtest::WriteBytes(Dir + "/song.raw", original);
    FileSystem(FuseMagic);
    bool filled = false;
    HeldFilesAfterPiece([&](int64_t) {
        if (filled) return;
        filled = true;
        // Someone else takes the rest of the disk.
        ASSERT_NE(RunWriter({"dd", "if=/dev/zero", "of=" + disk.Path() + "/filler", "bs=1M", "status=none"}), "");
    });
    std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
    h->WaitForCopy();
    EXPECT_EQ(h->State(), HoldState::Watched);
    EXPECT_EQ(h->NoCopyMade().Err, ENOSPC);
    EXPECT_TRUE(h->News.load());
    EXPECT_FALSE(h->LostSome());
    EXPECT_EQ(ReadThrough(*h, original.size()), original);
    h->Close();
    EXPECT_EQ(zvtest::FilesIn(disk.Path()), std::vector<std::string>{"filler"}) << "the copy is gone";
}

// Copies go on aside a few at a time, first opened first. A change seen in a
// file whose copy still waits for its turn ends that wait at once: nothing of
// it was copied, so all of it is lost and said, and the read that saw the
// change waits for no other file's copy.
TEST_F(HeldFileTest, AChangeBeforeACopysTurnCameWaitsForNoOtherCopy) {
    FileSystem(FuseMagic);
    // The copies ahead are held after their first piece (a minute at most,
    // against a read that waits for them).
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::atomic<int> held{0};
    std::atomic<bool> letGo{false};
    HeldFilesAfterPiece([&](int64_t) {
        ++held;
        while (!letGo && std::chrono::steady_clock::now() < until) ::usleep(1000);
    });
    std::vector<std::shared_ptr<HeldFile>> ahead;
    for (int i = 0; i < CopiesAtOnce; ++i)
        ahead.push_back(HeldFile::Open(zvtest::WriteBytes(Dir + "/a" + std::to_string(i) + ".raw", Bytes(8 << 20, char(i))), -1));
    while (held < CopiesAtOnce && std::chrono::steady_clock::now() < until) ::usleep(1000);
    const std::string file = zvtest::WriteBytes(Dir + "/last.raw", Bytes(8 << 20, 9));
    std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
    ASSERT_EQ(h->State(), HoldState::Copying);
    EXPECT_EQ(h->CopyDone(), 0.0) << "its turn has not come";
    ASSERT_EQ(RunWriter({"dd", "if=/dev/zero", "of=" + file, "bs=1k", "count=1", "conv=notrunc", "status=none"}), "");
    EXPECT_EQ(ReadThrough(*h, 8 << 20), "") << "nothing of it was copied";
    EXPECT_TRUE(std::chrono::steady_clock::now() < until) << "the read waited for the other copies";
    EXPECT_EQ(h->GoodUpTo(), 0);
    EXPECT_NE(h->Why().find("before any of it could be copied"), std::string::npos) << h->Why();
    for (const std::shared_ptr<HeldFile>& a : ahead) EXPECT_EQ(a->State(), HoldState::Copying);
    letGo = true;
    for (const std::shared_ptr<HeldFile>& a : ahead) a->Close();
    h->Close();
}

// Why a copy is not whole names its sizes as every other message does (the
// room a copy needs, say): one size is worded one way in every box.
TEST_F(HeldFileTest, ACopyCutShortWordsItsSizesAsEveryMessageDoes) {
    const std::string original = Bytes((24 << 20) + 12345, 5), other = Bytes(1 << 20, 2);
    const std::string otherFile = zvtest::WriteBytes(Dir + "/other.raw", other);
    const std::string file = Dir + "/song.raw";
    struct Case {
        const char* Name;
        long FileSystem;
        const char* Said;
    };
    const Case cases[] = {
        {"a writer's copy met a full disk", Ext4Magic, "Its copy stopped after "},
        {"a change met the copy from the open", FuseMagic, "while it was being copied here, after "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FileSystem(c.FileSystem);
        zvtest::WriteBytes(file, original);
        std::optional<zvtest::FileSizeLimit> full;
        std::atomic<bool> wrote{false};
        // Once 8 MB are copied the disk is full, or the other program writes.
        HeldFilesLeaseStillHeldIs([&](int64_t copied) {
            if (copied >= (int64_t(8) << 20) && !full) full.emplace(copied);
            return true;
        });
        HeldFilesAfterPiece([&](int64_t copied) {
            if (copied < (int64_t(8) << 20) || wrote.exchange(true)) return;
            EXPECT_EQ(RunWriter({"dd", "if=" + otherFile, "of=" + file, "conv=notrunc", "status=none"}), "");
        });
        std::shared_ptr<HeldFile> h = HeldFile::Open(file, -1);
        if (c.FileSystem == Ext4Magic) {
            ASSERT_EQ(h->State(), HoldState::Leased);
            ASSERT_EQ(RunWriter({"dd", "if=" + otherFile, "of=" + file, "conv=notrunc", "status=none"}), "");
            // The break is answered on a thread of its own (a minute only against hanging).
            for (int i = 0; i < 12000 && h->State() == HoldState::Leased; ++i) ::usleep(5000);
        } else {
            h->WaitForCopy();
        }
        full.reset();
        HeldFilesLeaseStillHeldIs({});
        HeldFilesAfterPiece({});
        ASSERT_TRUE(h->LostSome());
        const std::string sizes = KeptText(h->GoodUpTo()) + " of " + RoomText(static_cast<int64_t>(original.size()));
        EXPECT_NE(h->Why().find(c.Said + sizes), std::string::npos) << h->Why();
        h->Close();
    }
}

// How a later look at a file differs from the one held: a rename or a link
// changes only names (a look caught half way through one, its count changed
// but not yet its change time, is no look to take); a recording grows; any
// other change may be in the bytes.
TEST(FileStampTest, ALookTellsNamesAndGrowthFromBytes) {
    FileStamp held;
    held.Dev = 1;
    held.Ino = 2;
    held.Links = 1;
    held.Size = 1000;
    held.MtimeNs = 10;
    held.CtimeNs = 10;
    using D = FileStamp::Diff;
    const struct {
        const char* Name;
        std::function<void(FileStamp&)> Change;
        D Is;
    } cases[] = {
        {"the same", [](FileStamp&) {}, D::None},
        {"renamed over", [](FileStamp& s) { s.Links = 0, s.CtimeNs = 20; }, D::Names},
        {"caught half way through a rename", [](FileStamp& s) { s.Links = 0; }, D::None},
        {"a second name", [](FileStamp& s) { s.Links = 2, s.CtimeNs = 20; }, D::Names},
        {"added to", [](FileStamp& s) { s.Size = 2000, s.MtimeNs = s.CtimeNs = 20; }, D::Grew},
        // A rewrite of the middle and a recorder's header written again look the same.
        {"as long, with new times", [](FileStamp& s) { s.MtimeNs = s.CtimeNs = 20; }, D::Rewritten},
        {"shorter", [](FileStamp& s) { s.Size = 500, s.MtimeNs = s.CtimeNs = 20; }, D::Bytes},
        {"its times put back after a write", [](FileStamp& s) { s.CtimeNs = 20; }, D::Rewritten},
        {"another file", [](FileStamp& s) { s.Ino = 3; }, D::Bytes},
        {"added to and renamed at once", [](FileStamp& s) { s.Size = 2000, s.Links = 2, s.CtimeNs = 20; }, D::Bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FileStamp now = held;
        c.Change(now);
        EXPECT_EQ(held.To(now), c.Is);
        EXPECT_EQ(held.SameBytes(now), c.Is != D::Bytes && c.Is != D::Rewritten);
    }
}

// A write in the same tick of the clock as the file's last change leaves its
// size and times as they were, so a look taken in that tick cannot vouch for
// the file: not the reader's at the open, not the hold's, not the one after a
// piece of the copy. The file system here keeps its times to ticks of the
// test's own clock, and every change below lands in the tick of the file's
// last change unless a hold waited for the clock to move on first. However
// the change comes, nothing of it is read or copied as what the file held:
// the change is seen (and what it reached is lost, or the open refused), or
// it changed no byte (a rename) and costs nothing.
TEST_F(HeldFileTest, AChangeInTheTickOfTheLastOneIsNeverTakenForTheFile) {
    constexpr int64_t Size = int64_t(8) << 20, Middle = int64_t(4) << 20, Header = 4096;
    const std::string original = Bytes(static_cast<size_t>(Size), 3), foreign = Bytes(1 << 20, 9);
    const std::string file = Dir + "/song.raw", other = Dir + "/other.raw";
    constexpr int64_t Ms = 1000000, Sec = 1000 * Ms, In2100 = int64_t(4102444800) * Sec;
    const struct {
        const char* Name;
        int64_t Tick, First;
    } grains[] = {
        {"a 4 ms clock tick, times kept to the ns", 4 * Ms, In2100 + 1},
        {"times kept to whole seconds (ext3)", Sec, In2100 + Sec},
        {"times kept to two seconds (FAT)", 2 * Sec, In2100},
    };
    enum class Held { Watched, Copying, Reader };
    enum class Then { Seen, AsOpened };
    struct Case {
        const char* Name;
        Held How;
        // The change, made through the file's descriptor w.
        std::function<void(int w)> Change;
        Then Is;
    };
    auto middle = [&](int w) { ASSERT_EQ(::pwrite(w, foreign.data(), foreign.size(), Middle), ssize_t(foreign.size())); };
    const Case cases[] = {
        {"same length, in the tick of the open's look", Held::Watched, middle, Then::Seen},
        {"same length, its times put back",
         Held::Watched,
         [&](int w) {
             struct stat st {};
             ASSERT_EQ(::fstat(w, &st), 0);
             middle(w);
             const struct timespec t[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::futimens(w, t), 0);
         },
         Then::Seen},
        {"same length, in the tick of a piece's check, where it is not copied yet", Held::Copying, middle, Then::Seen},
        {"same length, between the reader's look and the hold", Held::Reader, middle, Then::Seen},
        {"renamed over, in the tick of the open's look",
         Held::Watched,
         [&](int) { ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0); },
         Then::AsOpened},
    };
    FileSystem(FuseMagic);
    for (const auto& g : grains) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + ", " + g.Name);
            zvtest::WriteBytes(file, original);
            zvtest::WriteBytes(other, foreign);
            int w = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(w, 0);
            CoarseTimes times(g.Tick, g.First);
            // The file is made in the tick the test's clock begins with.
            times.Change(w, [] {});
            auto change = [&] { times.Change(w, [&] { c.Change(w); }); };
            std::shared_ptr<HeldFile> h;
            std::string header;
            bool refused = false;
            std::atomic<bool> changed{false};
            switch (c.How) {
            case Held::Watched: {
                {
                    zvtest::DiskFull full;
                    h = HeldFile::Open(file, -1);
                }
                ASSERT_EQ(h->State(), HoldState::Watched);
                // A rename is seen only in the tick of the look held; the
                // writes come after a read, which they must not join.
                if (c.Is == Then::AsOpened) change();
                else EXPECT_TRUE(ReadThrough(*h, original.size()) == original);
                if (c.Is != Then::AsOpened) change();
                break;
            }
            case Held::Copying:
                // After the first piece is copied and checked.
                HeldFilesAfterPiece([&](int64_t) {
                    if (!changed.exchange(true)) change();
                });
                h = HeldFile::Open(file, -1);
                ASSERT_EQ(h->State(), HoldState::Copying);
                h->WaitForCopy();
                HeldFilesAfterPiece({});
                ASSERT_TRUE(changed);
                break;
            case Held::Reader: {
                // As a reader opens a file: its look, then its header read,
                // then the hold, which the file must still be as it looked.
                FileSystem(Ext4Magic);
                const int fd = OpenFileToRead(file, false);
                FileStamp seen;
                ASSERT_TRUE(FileStamp::Settled(fd, seen));
                header.resize(Header);
                ASSERT_EQ(::pread(fd, header.data(), header.size(), 0), ssize_t(Header));
                change();
                // No writer is left: a lease can be had.
                ::close(w);
                w = -1;
                try {
                    h = HeldFile::Hold(file, fd, -1, &seen);
                } catch (const VbError& e) {
                    refused = true;
                    EXPECT_NE(e.Description.find("changed this file while it was being opened"), std::string::npos);
                }
                ::close(fd);
                FileSystem(FuseMagic);
                break;
            }
            }
            if (w >= 0) ::close(w);
            if (refused) {
                EXPECT_EQ(c.Is, Then::Seen);
                continue;
            }
            ASSERT_TRUE(h);
            const std::string read = ReadThrough(*h, original.size());
            // What the hold vouches for is what the file held, all of it where
            // the change touched no byte.
            const size_t sure = h->GoodUpTo() < 0 ? read.size() : std::min(read.size(), size_t(h->GoodUpTo()));
            EXPECT_TRUE(read.compare(0, sure, original, 0, sure) == 0) << "read another program's bytes";
            EXPECT_TRUE(header.empty() || read.size() < Header || read.compare(0, Header, header) == 0);
            if (c.Is == Then::AsOpened) {
                EXPECT_TRUE(read == original) << "read " << read.size() << " bytes";
                EXPECT_FALSE(h->LostSome()) << h->Why();
            } else {
                EXPECT_TRUE(h->LostSome()) << "the change was never seen";
                EXPECT_LE(h->GoodUpTo(), Middle) << "kept what the change reached";
            }
            h->Close();
        }
    }
}

// How long a look cannot vouch for the file: until the clock is past its
// change time by the grain its file system keeps times to, as far as the
// time's digits tell (a time in whole seconds may be FAT's, which keeps even
// ones). A change time far ahead of the clock is no tick of it and tells
// nothing.
TEST(FileStampTest, ALookIsRacyUntilTheClockIsPastTheGrainOfItsChangeTime) {
    constexpr int64_t Ms = 1000000, Sec = 1000 * Ms, T = int64_t(1700000000) * Sec;
    const struct {
        const char* Name;
        int64_t Ctime, Clock;
        bool Racy;
    } cases[] = {
        {"kept to the ns, the clock in its tick", T + 123456789, T + 123456789, true},
        {"kept to the ns, the clock a tick on", T + 123456789, T + 127456789, false},
        {"the ns, the clock behind it (a fine time in a coarse tick)", T + 123456789, T + 120000000, true},
        {"kept to 10 ms, within them", T + 120 * Ms, T + 125 * Ms, true},
        {"kept to 10 ms, past them", T + 120 * Ms, T + 130 * Ms, false},
        {"an even second (FAT), the next second", T, T + Sec + 999 * Ms, true},
        {"an even second (FAT), two seconds on", T, T + 2 * Sec, false},
        {"an odd second (whole seconds), the next", T + Sec, T + 2 * Sec, false},
        {"an odd second, within it", T + Sec, T + Sec + 500 * Ms, true},
        {"far ahead of the clock", T + 60 * Sec + 5, T, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FileStamp s;
        s.Size = 1;
        s.MtimeNs = s.CtimeNs = c.Ctime;
        EXPECT_EQ(s.RacyAt(c.Clock), c.Racy);
    }
}
