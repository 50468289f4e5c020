#include "dsp/ui/ChnMixFrm.h"
#include "app/Settings.h"
#include "platform/VbNum.h"
#include "platform/qt/HelpOpener.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

namespace {

QComboBox* List(const char* name, const QStringList& items, int index) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

int32_t StoredSource(const char* key, int32_t count) {
    const double v = RoundHalfEven(ValClamped(ReadSetting("ChannelMix", key, "2")));
    return v >= 0 && v < count ? static_cast<int32_t>(v) : 2;
}

} // namespace

ChnMixFrm::ChnMixFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("ChnMixFrm");
    setWindowTitle(" Channel Mix");
    HelpContextID = 730;
    const QStringList sources = {"Left", "Right", "Average", "Left + Right", "Left - Right", "Right - Left", "Silence"};
    LeftDescCmb = List("LeftDescCmb", {"Left"}, 0);
    RightDescCmb = List("RightDescCmb", {"Right"}, 0);
    LeftSrcCmb = List("LeftSrcCmb", sources, 2);
    RightSrcCmb = List("RightSrcCmb", sources, 2);
    OkBtn = NamedButton("OK", "OkBtn");
    CancelBtn = NamedButton("Cancel", "CancelBtn");
    HelpBtn = NamedButton("Help", "HelpBtn");
    OkBtn->setDefault(true);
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
    box->addLayout(ButtonRow({OkBtn, CancelBtn, HelpBtn}));
    connect(OkBtn, &QPushButton::clicked, this, &ChnMixFrm::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &ChnMixFrm::CancelBtn_Click);
    connect(HelpBtn, &QPushButton::clicked, this, &ChnMixFrm::HelpBtn_Click);
}

void ChnMixFrm::SetSources() {
    LeftSrcCmb->setCurrentIndex(StoredSource("LeftSrc", LeftSrcCmb->count()));
    RightSrcCmb->setCurrentIndex(StoredSource("RightSrc", RightSrcCmb->count()));
}

void ChnMixFrm::StoreSources() const {
    WriteSetting("ChannelMix", "LeftSrc", NumText(LeftSrcCmb->currentIndex()));
    WriteSetting("ChannelMix", "RightSrc", NumText(RightSrcCmb->currentIndex()));
}

void ChnMixFrm::OkBtn_Click() { CloseOk(); }
void ChnMixFrm::CancelBtn_Click() { CloseCancel(); }
void ChnMixFrm::HelpBtn_Click() { ShowHelpTopic(HelpContextID); }

} // namespace zv
