/*
 * Sets up the batch file type conversion dialog. The constructor builds the labels, fills the
 * combo box with the four target types in table order and binds its index to the
 * Batch/ConvFileType setting. ShowSourceType shows the extension shared by the chosen paths. OK
 * stores the picked extension in ExtName and closes, while a cancel leaves ExtName empty.
 */
#include "filecmds/BatchConvFrm.h"
#include "app/FileHelpers.h"
#include "platform/qt/Named.h"
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zv {

namespace {

constexpr int BatchConvHelpTopic = 310;

struct TargetType {
    const char* Item;
    const char* Ext;
};
// The combo index is the position in this table, and the setting's upper bound comes from its
// size: four entries allow 0 to 3.
constexpr TargetType TargetTypes[] = {
    {"PCM Wave file (Wav)", "wav"},
    {"Mp3 file (Mp3)", "mp3"},
    {"Sun/Next Sound Clip (Au)", "au"},
    {"Raw Sound file (Snd)", "snd"},
};

} // namespace

BatchConvFrm::BatchConvFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("BatchConvFrm");
    setWindowTitle("Batch process - File type convert");
    HelpContextID = BatchConvHelpTopic;
    Label1[0] = NamedLabel("Convert To:", "Label1_0");
    Label1[1] = NamedLabel("Convert From:", "Label1_1");
    FileTypCmb = Named<QComboBox>("FileTypCmb");
    for (const TargetType& t : TargetTypes) FileTypCmb->addItem(t.Item);
    FileTypFromLbl = NamedLabel("Various", "FileTypFromLbl");
    MakeButtons("Ok", "Cancel", "Help");

    auto* grid = new QGridLayout;
    grid->addWidget(Label1[1], 0, 0);
    grid->addWidget(FileTypFromLbl, 0, 1);
    grid->addWidget(Label1[0], 1, 0);
    grid->addWidget(FileTypCmb, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addSpacing(8);
    all->addLayout(ButtonRow(true));
    BindSettings({{.Control = FileTypCmb, .Section = "Batch", .Key = "ConvFileType", .Default = "0",
                   .Kind = SettingKind::Whole, .Lo = 0, .Hi = double(std::size(TargetTypes) - 1), .Fallback = "0"}});
    ClearStatusOver({});
}

void BatchConvFrm::ShowSourceType(const std::vector<std::string>& paths) {
    // No paths gives an empty label. For "a.wav" and "b.mp3" the second path differs from "wav",
    // so the label shows "Various".
    std::string from = paths.empty() ? std::string() : GetFileExtension(paths.front());
    for (const std::string& p : paths)
        if (GetFileExtension(p) != from) from = "Various";
    FileTypFromLbl->setText(QString::fromStdString(from));
}

void BatchConvFrm::OkBtn_Click() {
    const int i = FileTypCmb->currentIndex();
    // An index outside the table, such as -1 when nothing is selected, falls back to "wav".
    ExtName = i >= 0 && i < int(std::size(TargetTypes)) ? TargetTypes[i].Ext : TargetTypes[0].Ext;
    CloseOk();
}

void BatchConvFrm::reject() {
    ExtName.clear();
    EntryForm::reject();
}

} // namespace zv
