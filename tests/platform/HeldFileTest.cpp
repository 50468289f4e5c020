// A file read in place is read as it was held, whatever another program does
// to it: a writer waits for a copy where a lease can be held, and a change is
// seen where none can.
#include "platform/ChildProcess.h"
#include "platform/Env.h"
#include "platform/HeldFile.h"
#include "platform/VbError.h"
#include "tests/support/TestSupport.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv;

namespace {

std::string Bytes(size_t n, char seed) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
    return s;
}

std::string ReadThrough(HeldFile& h, size_t n) {
    std::string s(n, 0);
    const ssize_t r = ::pread(h.Fd(), s.data(), n, 0);
    s.resize(r < 0 ? 0 : static_cast<size_t>(r));
    return s;
}

// What another program does to the file, as a command line over it and the
// content it leaves there.
struct Rewrite {
    const char* Name;
    std::function<std::vector<std::string>(const std::string& file, const std::string& other)> Args;
    std::function<std::string(const std::string& original, const std::string& other)> Leaves;
};

std::vector<Rewrite> Rewrites() {
    return {
        {"same length, in place",
         [](const std::string& f, const std::string& o) {
             return std::vector<std::string>{"dd", "if=" + o, "of=" + f, "conv=notrunc", "status=none"};
         },
         [](const std::string& orig, const std::string& o) { return o + orig.substr(o.size()); }},
        {"shorter, truncated and written",
         [](const std::string& f, const std::string& o) { return std::vector<std::string>{"cp", o, f}; },
         [](const std::string&, const std::string& o) { return o; }},
        {"truncated to nothing",
         [](const std::string& f, const std::string&) { return std::vector<std::string>{"cp", "/dev/null", f}; },
         [](const std::string&, const std::string&) { return std::string(); }},
    };
}

class HeldFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = zvtest::FreshFolder("held");
        Copies = zvtest::FreshFolder("copies");
        HeldFilesCopyIn(Copies);
        HeldFilesOnNews([this] { ++News; });
    }
    void TearDown() override {
        HeldFilesOnNews({});
        HeldFilesCopyIn({});
        HeldFilesUseLeases(true);
    }
    std::string Dir, Copies;
    std::atomic<int> News{0};
};

} // namespace

// As the file's owner a lease is held: each writer waits until the program has
// its copy, every read afterwards meets the copy (the sound as it was held),
// and the writer's content is in the file. Where no lease is held, the change
// is seen at the next read and nothing more is read from the file.
TEST_F(HeldFileTest, ARewriteByAnotherProgramNeverReachesTheReads) {
    const std::string original = Bytes(3 << 20, 1), other = Bytes(1 << 20, 9);
    const std::string otherFile = zvtest::WriteBytes(Dir + "/other.raw", other);
    for (bool leases : {true, false}) {
        HeldFilesUseLeases(leases);
        for (const Rewrite& w : Rewrites()) {
            SCOPED_TRACE(std::string(w.Name) + (leases ? ", lease held" : ", no lease"));
            const std::string file = zvtest::WriteBytes(Dir + "/song.raw", original);
            News = 0;
            std::shared_ptr<HeldFile> h = HeldFile::Open(file, true);
            ASSERT_EQ(h->State(), leases ? HoldState::Leased : HoldState::Watched);
            EXPECT_EQ(zvtest::LeasesOn(file), leases ? 1 : 0);
            EXPECT_TRUE(h->Unchanged());

            const ProcessResult r = RunProcess(w.Args(file, otherFile));
            ASSERT_EQ(r.ExitStatus, 0) << r.Output;
            EXPECT_EQ(zvtest::ReadBytes(file), w.Leaves(original, other)) << "the writer wrote what it meant to";
            if (leases) {
                EXPECT_EQ(h->State(), HoldState::Kept);
                EXPECT_TRUE(h->Unchanged());
                EXPECT_EQ(ReadThrough(*h, original.size() + 10), original) << "the reads meet the copy";
                EXPECT_EQ(News.load(), 1);
                EXPECT_EQ(zvtest::LeasesOn(file), 0) << "the lease went with the copy";
            } else {
                EXPECT_FALSE(h->Unchanged());
                EXPECT_EQ(h->State(), HoldState::Changed);
                EXPECT_NE(h->WhyChanged(), "");
                EXPECT_EQ(News.load(), 1);
            }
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
    std::shared_ptr<HeldFile> h = HeldFile::Open(file, true);
    ASSERT_EQ(h->State(), HoldState::Leased);
    const ProcessResult first = RunProcess({"truncate", "-s", "0", file});
    EXPECT_NE(first.ExitStatus, 0);
    EXPECT_NE(first.Output.find("Resource temporarily unavailable"), std::string::npos) << first.Output;
    for (int i = 0; i < 1000 && h->State() == HoldState::Leased; ++i) ::usleep(10000);
    ASSERT_EQ(h->State(), HoldState::Kept);
    EXPECT_EQ(RunProcess({"truncate", "-s", "0", file}).ExitStatus, 0);
    EXPECT_EQ(zvtest::ReadBytes(file), "");
    EXPECT_EQ(ReadThrough(*h, original.size()), original);
}

// Only what is read is copied; and a copy that cannot be made (a full disk)
// leaves the file Changed, with the reason, and the writer goes on at once.
TEST_F(HeldFileTest, TheCopyTakesWhatIsReadAndAFailedCopyIsSaid) {
    const std::string original = Bytes(1 << 20, 3), other = Bytes(1000, 5);
    const std::string otherFile = zvtest::WriteBytes(Dir + "/other.raw", other);
    {
        const std::string file = zvtest::WriteBytes(Dir + "/part.raw", original);
        std::shared_ptr<HeldFile> h = HeldFile::Open(file, true);
        h->ReadsUpTo(5000);
        ASSERT_EQ(RunProcess({"cp", otherFile, file}).ExitStatus, 0);
        ASSERT_EQ(h->State(), HoldState::Kept);
        EXPECT_EQ(ReadThrough(*h, original.size()), original.substr(0, 5000));
    }
    struct FullDisk : IWriteFaults {
        int BeforeWrite(const std::string&) override { return ENOSPC; }
    } full;
    IWriteFaults* was = &WriteFaults();
    SetWriteFaults(&full);
    const std::string file = zvtest::WriteBytes(Dir + "/full.raw", original);
    std::shared_ptr<HeldFile> h = HeldFile::Open(file, true);
    ASSERT_EQ(h->State(), HoldState::Leased);
    ASSERT_EQ(RunProcess({"cp", otherFile, file}).ExitStatus, 0);
    SetWriteFaults(was);
    EXPECT_EQ(zvtest::ReadBytes(file), other);
    EXPECT_EQ(h->State(), HoldState::Changed);
    EXPECT_FALSE(h->Unchanged());
    EXPECT_NE(h->WhyChanged().find("Disk full: " + Copies), std::string::npos) << h->WhyChanged();
    EXPECT_EQ(zvtest::LeasesOn(file), 0);
}

// Another user's file cannot be leased: it is watched, and a change is seen.
// A file of the program's own is held without a lease; once closed, nothing
// of the hold is left.
TEST_F(HeldFileTest, WhoMayLeaseAndWhatIsLeftAfterwards) {
    if (::geteuid() == 0) {
        const std::string file = zvtest::WriteBytes(Dir + "/theirs.raw", Bytes(4096, 2));
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
        const std::string said = zvtest::RunUnprivileged([&] {
            std::string out;
            try {
                std::shared_ptr<HeldFile> h = HeldFile::Open(file, true);
                out += h->State() == HoldState::Watched ? "watched" : "not watched";
                const int fd = ::open(file.c_str(), O_WRONLY);
                out += fd >= 0 && ::pwrite(fd, "x", 1, 100) == 1 ? " written" : " not written";
                if (fd >= 0) ::close(fd);
                out += h->Unchanged() ? " unchanged" : " changed";
            } catch (const VbError& e) {
                out += e.Description;
            }
            return out;
        });
        EXPECT_EQ(said, "watched written changed");
    }
    const std::string mine = zvtest::WriteBytes(Dir + "/ours.raw", Bytes(4096, 4));
    std::shared_ptr<HeldFile> plain = HeldFile::Open(mine, false);
    EXPECT_EQ(plain->State(), HoldState::Plain);
    EXPECT_TRUE(HeldByReaders(mine)) << "the shared lock keeps the program's own writers out";
    plain->Watch();
    EXPECT_EQ(plain->State(), HoldState::Leased);
    plain->Unlock();
    EXPECT_FALSE(HeldByReaders(mine));
    plain->Close();
    EXPECT_EQ(zvtest::LeasesOn(mine), 0);
    EXPECT_FALSE(HeldByReaders(mine));
}
