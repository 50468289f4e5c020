#include "platform/qt/HelpOpener.h"
#include "app/AppGlobals.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include <QDesktopServices>
#include <QUrl>

namespace zv {

namespace {

UrlOpener urlOpener;
std::vector<std::string> helpRoots;

std::vector<std::string> HelpRoots() {
    if (!helpRoots.empty()) return helpRoots;
    return {AppPath, ExecutableFolder()};
}

bool OpenUrl(const QUrl& url) {
    const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
    if (urlOpener) return urlOpener(text);
    return QDesktopServices::openUrl(url);
}

} // namespace

void SetUrlOpener(UrlOpener opener) { urlOpener = std::move(opener); }
void SetHelpRoots(std::vector<std::string> roots) { helpRoots = std::move(roots); }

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
    if (OpenUrl(QUrl::fromLocalFile(QString::fromStdString(page)))) return true;
    // No browser is installed or none would start: say which page to open by hand.
    MsgBox("The help page could not be shown: no program to view it was found.\r\n"
           "You can open it yourself in a web browser:\r\n" + page,
           vbExclamation, "Help");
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
    return OpenUrl(QUrl(QString::fromStdString(Trim(url)), QUrl::TolerantMode));
}

} // namespace zv
