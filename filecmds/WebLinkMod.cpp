// The maker's web pages. Their addresses are configuration, kept in the
// settings section "Web" (neutral placeholders until someone sets them), and
// only http and https addresses are ever opened.
#include "app/Settings.h"
#include "app/ui/ShellMod.h"
#include "filecmds/FileCmdsMod.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/qt/HelpOpener.h"

namespace zv {

namespace {
struct WebPage {
    const char* Key;
    const char* Default;
};
// 0 home, 1 support, 2 order, 3 what's new, 4 the free CD ripper.
const WebPage Pages[] = {
    {"HomePage", "https://www.example.com/zentavo/"},
    {"SupportPage", "https://www.example.com/zentavo/support"},
    {"OrderPage", "https://www.example.com/zentavo/order"},
    {"WhatsNewPage", "https://www.example.com/zentavo/whats-new"},
    {"CdRipperPage", "https://www.example.com/zentavo/cd-ripper"},
};
} // namespace

std::string WebPageAddress(int16_t Index) {
    if (Index < 0 || Index > CdRipperPage) return {};
    const WebPage& p = Pages[Index];
    const std::string url = ReadSetting("Web", p.Key, p.Default);
    return IsWebAddress(url) ? url : std::string();
}

void OpenWebLink(int16_t Index) {
    if (Index < 0 || Index > 3) return;
    TrapCommand(AppTitle, [Index] { ShellOpen(WebPageAddress(Index)); });
}

void CdRipperLink() {
    TrapCommand(AppTitle, [] {
        const int a = MsgBox("This will take you to our web site to view free CD Ripper/Extractor\r\n"
                             "This is to copy audio tracks from CD to PC",
                             vbOKCancel);
        if (a == vbOK) ShellOpen(WebPageAddress(CdRipperPage));
    });
}

} // namespace zv
