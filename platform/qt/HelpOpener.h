#pragma once
// Help pages and web addresses. Help is one HTML page per topic number in the
// program folder's help/ folder; web addresses open only when they are http or
// https. Both go through one opener a test can replace to see the address.
#include <functional>
#include <string>
#include <vector>

namespace zv {

// Opens a URL; returns whether it could. The default hands it to the desktop.
using UrlOpener = std::function<bool(const std::string& url)>;
void SetUrlOpener(UrlOpener opener);   // empty restores the desktop's
// The folders whose help/ is searched, in order; empty restores the program
// folder and then the executable's folder.
void SetHelpRoots(std::vector<std::string> roots);

// The page for a topic: AppPath/help/<topic>.html, or the index page when that
// page is missing, else the same beside the program; "" when none exists.
std::string HelpTopicFile(int topic);
// F1 and the Help buttons. A missing help folder gets a message, and so does a
// page no program could show (it names the page): the desktop's opener runs
// while the window goes on, and the message comes when it ends with failure.
bool ShowHelpTopic(int topic);
// An opener started for a page or an address has not ended yet.
bool OpenersRunning();

// True for a well-formed http or https address with a host.
bool IsWebAddress(const std::string& url);
// Opens a web address; anything else is refused (false) without opening.
bool OpenWebAddress(const std::string& url);

} // namespace zv
