/*
 * Dialog that asks where the command-line MP3 or WMA encoder program is and stores that path in
 * the settings. The caller must set WhichEncoder before InitilizeForm, which picks the title,
 * prompt and help topic. InitilizeForm also pre-fills the path from the stored setting or the
 * default. Browse only warns when the chosen file's name is not the expected encoder or its setup
 * file. OK stores the typed path only when that file exists. A click on the download label runs
 * the help action.
 */
#include "formats/ui/EncChoseAppFrm.h"
#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "formats/EncoderProgramMod.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/Named.h"
#include "platform/Text.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

namespace zv {

namespace {
QLabel* Text(const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}
// Case-insensitive suffix test: "C:\Tools\LAME.EXE" ends with "lame.exe". An empty suffix or a
// shorter string gives false. The cast to uint8_t keeps negative chars out of tolower.
bool EndsWithNoCase(const std::string& s, const std::string& end) {
    if (end.empty() || s.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), s.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); });
}
} // namespace

EncChoseAppFrm::EncChoseAppFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("EncChoseAppFrm");
    RemLbl = Text("RemLbl", "");
    FileNameTxt = Named<QLineEdit>("FileNameTxt");
    BrowseBtn = NamedButton("Browse", "BrowseBtn");
    Label1 = Text("Label1",
                  "In our download page you would have read about the additional files needed (encoder etc..), if "
                  "you have already downloaded those files, please run them to install, from that installation you "
                  "will get the above files.");
    Rem2Lbl = Text("Rem2Lbl", "If you have not downloaded the additional files, you can use the below link to download now.");
    WebSiteLbl = Text("WebSiteLbl", "Click here to download the additional files ..");
    WebSiteLbl->setCursor(Qt::PointingHandCursor);
    MakeButtons();

    auto* path = new QHBoxLayout;
    path->addWidget(FileNameTxt, 1);
    path->addWidget(BrowseBtn);
    auto* all = new QVBoxLayout(this);
    all->addWidget(RemLbl);
    all->addLayout(path);
    all->addWidget(Label1);
    all->addWidget(Rem2Lbl);
    all->addWidget(WebSiteLbl);
    all->addLayout(ButtonRow(true));

    connect(BrowseBtn, &QPushButton::clicked, this, &EncChoseAppFrm::BrowseBtn_Click);
    WebSiteLbl->installEventFilter(this);
}

void EncChoseAppFrm::InitilizeForm() {
    if (WhichEncoder == EncoderMp3) {
        setWindowTitle(" Need a command line Mp3 encoder");
        RemLbl->setText("Enter (or browse) the location of the \"mp3 command line encoder\". Please see the help if needed.");
        HelpContextID = 350;
    } else if (WhichEncoder == EncoderWma) {
        setWindowTitle(" Need a command line Wma encoder");
        RemLbl->setText("Enter (or browse) the location of the \"Windows Media 8 Encoding Utility (WM8EUTIL.exe)\". "
                        "Please see the help if needed.");
        HelpContextID = 360;
    } else {
        // For any other encoder value the form keeps no title, no prompt and an empty path.
        return;
    }
    // A stored path that is only spaces counts as unset, and the encoder's default path is shown
    // instead.
    std::string stored = Trim(ReadSetting(EncoderSettingSection(WhichEncoder), EncoderSettingKey(WhichEncoder), ""));
    FileNameTxt->setText(QString::fromStdString(stored.empty() ? EncoderDefaultPath(WhichEncoder) : stored));
}

void EncChoseAppFrm::BrowseBtn_Click() {
    std::string expected = EncoderExpectedName(WhichEncoder), setup = EncoderSetupName(WhichEncoder);
    FileDialogRequest req;
    req.Title = "Select a command line encoder exe (" + expected + ") file to use";
    req.Filter = "Application file (*.Exe)|*.Exe|All files (*.*)|*.*";
    req.FilterIndex = 2;   // programs here carry no .exe
    req.MustExist = true;
    FileDialogResult r = Dialogs().OpenFile(req);
    // An empty result means the dialog was cancelled, and the field keeps its text.
    if (r.Files.empty()) return;
    const std::string& chosen = r.Files.front();
    // The chosen file is kept in the field even when its name does not match. The messages below
    // only warn.
    FileNameTxt->setText(QString::fromStdString(chosen));
    if (EndsWithNoCase(chosen, expected)) return;
    // The setup program's name is checked only after the expected name has failed to match.
    if (EndsWithNoCase(chosen, setup))
        MsgBox("Expected file is " + expected + " (with folder name)" + CRLF + "The file you choose is " + setup + CRLF +
                   "that is the downloaded setup file" + CRLF + "Please run " + setup + ", to setup" + CRLF +
                   "then you can find " + expected,
               vbOKOnly);
    else
        MsgBox("Expected file is " + expected + " (with folder name)" + CRLF + "The file you choose looks like different" +
                   CRLF + "Please check again",
               vbOKOnly);
}

void EncChoseAppFrm::OkBtn_Click() {
    std::string text = FileNameTxt->text().toStdString();
    // The text is stored as typed, untrimmed, and only when that exact path exists. Otherwise the
    // form stays open so the path can be corrected.
    if (!Trim(text).empty() && FileExists(text)) {
        WriteSetting(EncoderSettingSection(WhichEncoder), EncoderSettingKey(WhichEncoder), text);
        CloseOk();
        return;
    }
    MsgBox("File Not found" + CRLF + text, vbOKOnly);
}

bool EncChoseAppFrm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == WebSiteLbl && e->type() == QEvent::MouseButtonRelease) {
        // Returning true consumes the release, so the label's click does nothing beyond the help
        // action.
        HelpBtn_Click();
        return true;
    }
    return EntryForm::eventFilter(watched, e);
}

void ShowEncChoseAppFrm(int32_t WhichEncoder) {
    EncChoseAppFrm f;
    // WhichEncoder must be set before InitilizeForm, which reads it to choose the texts and the
    // setting to pre-fill from.
    f.WhichEncoder = WhichEncoder;
    f.InitilizeForm();
    f.ShowModal();
}

} // namespace zv
