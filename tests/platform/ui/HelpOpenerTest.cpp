/*
 * Tests finding help pages by topic number under the set help roots and opening them through a
 * replaceable opener, along with the check that only http and https addresses are opened. The
 * fixture roots help at the temporary Home and records each address instead of opening it;
 * Script.Shown collects the messages the program shows. Cases cover a topic page or the index in
 * its place, missing help, an opener that fails at once or fails after it has run as a separate
 * process, the pages installed beside the program, and web address filtering.
 */
#include "platform/qt/HelpOpener.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace zv;

namespace {

class HelpOpenerTest : public zvtest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Reporting success keeps failure messages out of every test but the two that replace the
        // opener.
        SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        SetHelpRoots({Home});   // not the pages installed beside the test program
    }
    void TearDown() override {
        SetUrlOpener({});
        SetHelpRoots({});
        AppFixture::TearDown();
    }
    // A bare HTML file is enough, since only its presence and path matter.
    void Page(const std::string& name) {
        std::filesystem::create_directories(Home + "/help");
        zvtest::WriteBytes(Home + "/help/" + name, "<html></html>");
    }
    std::vector<std::string> opened;
};

TEST_F(HelpOpenerTest, OpensTheTopicPageOrTheIndex) {
    Page("12.html");
    Page("index.html");
    EXPECT_TRUE(ShowHelpTopic(12));
    // A topic without a page opens the index, and so does topic 0.
    EXPECT_TRUE(ShowHelpTopic(99));   // no page of its own
    EXPECT_TRUE(ShowHelpTopic(0));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "file://" + Home + "/help/12.html");
    EXPECT_EQ(opened[1], "file://" + Home + "/help/index.html");
    EXPECT_EQ(opened[2], "file://" + Home + "/help/index.html");
    // When a page opens, no message is shown.
    EXPECT_TRUE(Script.Shown.empty());
}

TEST_F(HelpOpenerTest, MissingHelpGetsAMessageAndOpensNothing) {
    // With neither the page nor the index present the lookup returns an empty string, and the
    // message names the help folder to look in.
    EXPECT_EQ(HelpTopicFile(5), "");
    EXPECT_FALSE(ShowHelpTopic(5));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_NE(Script.Shown[0].Text.find(Home + "/help"), std::string::npos);
}

// No program to show the page: a message names it, so a user can open it by hand.
TEST_F(HelpOpenerTest, APageNoProgramCouldShowIsNamedInAMessage) {
    Page("12.html");
    // An opener that fails at once gives a message naming the page's full path, titled "Help".
    SetUrlOpener([](const std::string&) { return false; });
    EXPECT_FALSE(ShowHelpTopic(12));
    ASSERT_EQ(Script.Shown.size(), 1u);
    EXPECT_NE(Script.Shown[0].Text.find(Home + "/help/12.html"), std::string::npos) << Script.Shown[0].Text;
    EXPECT_EQ(Script.Shown[0].Title, "Help");
}

// The desktop's opener runs while the window goes on. When it ends with
// failure (a machine with the opener but no browser behind it) the message
// names the page; when it ends well nothing is said.
TEST_F(HelpOpenerTest, AnOpenerThatEndsInFailureGetsTheMessageNamingThePage) {
    Page("12.html");
    // Clearing the replacement makes the desktop's own opening path run, which finds the script
    // below first on PATH.
    SetUrlOpener({});
    const std::string bin = Home + "/bin", opened = Home + "/opened";
    std::filesystem::create_directories(bin);
    const char* oldPath = std::getenv("PATH");
    const std::string keptPath = oldPath ? oldPath : "";
    ::setenv("PATH", (bin + ":" + keptPath).c_str(), 1);
    for (int status : {1, 0}) {
        SCOPED_TRACE(status);
        // The script writes its first argument to a file and exits with the status of this pass, 1
        // and then 0.
        const std::string opener = zvtest::WriteBytes(
            bin + "/xdg-open", "#!/bin/sh\necho \"$1\" > '" + opened + "'\nexit " + std::to_string(status) + "\n");
        ::chmod(opener.c_str(), 0755);
        std::filesystem::remove(opened);
        Script.Clear();
        // True as soon as the opener has started; failure is reported only once it ends.
        EXPECT_TRUE(ShowHelpTopic(12));
        // Nothing is said until the opener has ended.
        EXPECT_TRUE(Script.Shown.empty());
        // Events are pumped for up to two minutes so the notice that the process ended can be
        // handled.
        QDeadlineTimer deadline(120000);
        while (OpenersRunning() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(OpenersRunning());
        EXPECT_EQ(zvtest::ReadBytes(opened), "file://" + Home + "/help/12.html\n");
        if (status == 0) {
            EXPECT_TRUE(Script.Shown.empty());
        } else {
            ASSERT_EQ(Script.Shown.size(), 1u);
            EXPECT_NE(Script.Shown[0].Text.find(Home + "/help/12.html"), std::string::npos) << Script.Shown[0].Text;
            EXPECT_EQ(Script.Shown[0].Title, "Help");
        }
    }
    ::setenv("PATH", keptPath.c_str(), 1);
}

// Every topic a window or menu entry opens has a page of its own beside the
// program, not the contents page.
TEST_F(HelpOpenerTest, EveryTopicInUseHasItsOwnPage) {
    // Points help at the pages installed beside the test program rather than the temporary ones.
    SetHelpRoots({ExecutableFolder()});
    const int topics[] = {100, 120, 130, 240, 270, 330, 350, 360, 400, 410,
                          420, 500, 505, 520, 620, 670, 680, 730, 830, 831, 1020, 1040};
    for (int t : topics) {
        // Each topic must resolve to its own N.html with a heading, not fall back to the index.
        const std::string page = HelpTopicFile(t);
        EXPECT_EQ(NamePart(page), std::to_string(t) + ".html") << t;
        EXPECT_NE(zvtest::ReadBytes(page).find("<h1>"), std::string::npos) << page;
    }
}

TEST_F(HelpOpenerTest, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme is matched ignoring case and surrounding blanks are trimmed. A host is required
    // and may hold no space. Other schemes and bare names are refused.
    const std::vector<Case> cases = {
        {"http://www.example.com/", true},
        {"https://example.org/page?x=1", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"  http://example.com  ", true},
        {"file:///etc/passwd", false},
        {"ftp://example.com/", false},
        {"mailto:someone@example.com", false},
        {"javascript:alert(1)", false},
        {"www.example.com", false},
        {"http://", false},
        {"http:///nohost", false},
        {"http://exa mple.com/", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(IsWebAddress(c.url), c.ok) << c.url;
        // OpenWebAddress gives the same answer as IsWebAddress and calls the opener only for
        // accepted addresses.
        EXPECT_EQ(OpenWebAddress(c.url), c.ok) << c.url;
        EXPECT_EQ(opened.size(), c.ok ? 1u : 0u) << c.url;
    }
    opened.clear();
    // A space in the path is percent-encoded as %20 before the address is handed over.
    OpenWebAddress("https://example.org/a b");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/a%20b");
}

} // namespace
