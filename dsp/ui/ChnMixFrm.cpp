/*
 * Builds the Channel Mix window: two source lists, each beside a fixed destination channel, with
 * OK, Cancel and Help below. Each source list is tied to its ChannelMix setting by list index, so
 * the index a list holds is the value stored.
 */
#include "dsp/ui/ChnMixFrm.h"
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zv {

namespace {
QComboBox* List(const char* name, const QStringList& items) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    return c;
}
} // namespace

ChnMixFrm::ChnMixFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("ChnMixFrm");
    setWindowTitle(" Channel Mix");
    HelpContextID = 730;
    // The order is the source number, index 0 Left through 6 Silence, the same numbering
    // DrawChannelMixSource switches on; reordering these changes what stored values mean.
    const QStringList sources = {"Left", "Right", "Average", "Left + Right", "Left - Right", "Right - Left", "Silence"};
    LeftDescCmb = List("LeftDescCmb", {"Left"});
    RightDescCmb = List("RightDescCmb", {"Right"});
    LeftSrcCmb = List("LeftSrcCmb", sources);
    RightSrcCmb = List("RightSrcCmb", sources);
    MakeButtons();
    auto* grid = new QGridLayout;
    grid->addWidget(NamedLabel("Source Audio:"), 0, 0);
    grid->addWidget(NamedLabel("Destination Channel:"), 0, 2);
    grid->addWidget(LeftSrcCmb, 1, 0);
    grid->addWidget(NamedLabel("\u2192"), 1, 1);
    grid->addWidget(LeftDescCmb, 1, 2);
    grid->addWidget(RightSrcCmb, 2, 0);
    grid->addWidget(NamedLabel("\u2192"), 2, 1);
    grid->addWidget(RightDescCmb, 2, 2);
    auto* box = new QVBoxLayout(this);
    box->addWidget(NamedLabel("Choose a source for Left and Right click OK."));
    box->addLayout(grid);
    box->addLayout(ButtonRow(true));
    const auto source = [](QComboBox* c, const char* key) {
        // Whole numbers 0 to 6; a stored value outside that range falls back to 2, which is
        // "Average" in the list above.
        return SettingField{.Control = c, .Section = "ChannelMix", .Key = key, .Default = "2", .Kind = SettingKind::Whole,
                            .Lo = 0, .Hi = 6, .Fallback = "2"};
    };
    BindSettings({source(LeftSrcCmb, "LeftSrc"), source(RightSrcCmb, "RightSrc")});
}

} // namespace zv
