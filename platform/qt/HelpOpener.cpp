#include "platform/qt/HelpOpener.h"
#include "app/AppGlobals.h"
#include "platform/ChildProcess.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace zv {

namespace {

UrlOpener urlOpener;
std::vector<std::string> helpRoots;
int openersRunning = 0;

std::vector<std::string> HelpRoots() {
    if (!helpRoots.empty()) return helpRoots;
    return {AppPath, ExecutableFolder()};
}

// Waits, without holding the window, for a started opener to end; when it
// reports failure, 'failed' runs. An opener still running at exit is left to
// run (it may be the browser itself).
void WatchOpener(pid_t pid, std::function<void()> failed) {
    ++openersRunning;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, pid, failed = std::move(failed)] {
        const int status = WaitChild(pid, 0);
        if (status == -1) return;   // still running
        poll->stop();
        poll->deleteLater();
        --openersRunning;
        if (status != 0 && failed) failed();
    });
    poll->start(100);
}

// The desktop's opener for the address, started with an argument list. It
// counts as opened when it starts; its exit status comes later.
bool OpenUrl(const QUrl& url, std::function<void()> failed) {
    const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
    if (urlOpener) return urlOpener(text);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without it the toolkit knows other ways, but not how they end.
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    const pid_t pid = SpawnWithChannel({opener.toStdString(), text}, -1);
    if (pid < 0) return false;
    WatchOpener(pid, std::move(failed));
    return true;
}

// No browser is installed or none would start: say which page to open by hand.
void ShowPageByHand(const std::string& page) {
    MsgBox("The help page could not be shown: no program to view it was found.\r\n"
           "You can open it yourself in a web browser:\r\n" + page,
           vbExclamation, "Help");
}

} // namespace

void SetUrlOpener(UrlOpener opener) { urlOpener = std::move(opener); }
void SetHelpRoots(std::vector<std::string> roots) { helpRoots = std::move(roots); }
bool OpenersRunning() { return openersRunning > 0; }

std::string HelpTopicFile(int topic) {
    // The program folder's pages, else those installed beside the program.
    for (const std::string& base : HelpRoots()) {
        const std::string folder = JoinPath(base, "help");
        const std::string page = JoinPath(folder, std::to_string(topic) + ".html");
        if (topic > 0 && IsRegularFile(page)) return page;
        const std::string index = JoinPath(folder, "index.html");
        if (IsRegularFile(index)) return index;
    }
    return {};
}

bool ShowHelpTopic(int topic) {
    const std::string page = HelpTopicFile(topic);
    if (page.empty()) {
        MsgBox("The help pages were not found in " + JoinPath(AppPath, "help") + ".", vbExclamation, "Help");
        return false;
    }
    // An opener that starts may still find nothing to show the page with.
    if (OpenUrl(QUrl::fromLocalFile(QString::fromStdString(page)), [page] { ShowPageByHand(page); })) return true;
    ShowPageByHand(page);
    return false;
}

bool IsWebAddress(const std::string& url) {
    const QUrl u(QString::fromStdString(Trim(url)), QUrl::TolerantMode);
    if (!u.isValid() || u.host().isEmpty()) return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool OpenWebAddress(const std::string& url) {
    if (!IsWebAddress(url)) return false;
    return OpenUrl(QUrl(QString::fromStdString(Trim(url)), QUrl::TolerantMode), {});
}

} // namespace zv
