/*
 * Builds a four-page options dialog: the pages share one grid cell, and only the page of the
 * current tab is visible. Form_Load fills the controls from globals and settings, and copies the
 * scheme colours into WorkColors, which the colour page edits in place of the live scheme. OK runs
 * StoreUpdates under one fault trap and then closes; Cancel closes without calling it. An event
 * filter on the form and on each child shows mouse-over status texts, and turns a click on the
 * sample picture into a forced guide tip.
 */
#include "app/ui/OptionsFrm.h"
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "app/ui/GuideTipMod.h"
#include "mainwin/ColorSchemeFrm.h"
#include "mainwin/MotherFrm.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/qt/HelpOpener.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include "platform/qt/QtText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace zv {

namespace {

// The topic number that the Help button passes to ShowHelpTopic.
constexpr int OptionsHelpTopic = 120;

// The order matches the DispStylCmb rows, and WaveFormDrawStyle is the row index plus one, so
// "Line Graph" is style 1.
const char* const kDrawStyles[] = {"Line Graph", "Bar Graph", "Bar and Line Graph", "Uniform Bar Graph",
                                   "Uniform Bar and Line Graph"};

float TempoFromText(const std::string& text) {
    float f = static_cast<float>(ValClamped(text) / 100.0);
    if (f < 0.1f) f = 0.1f;
    if (f > 2.0f) f = 2.0f;
    return f;
}

// The display side of TempoFromText: a tempo of 1.5 shows as "150.0", and 0.1 shows as "10.0".
std::string TempoText(float tempo) { return Format(static_cast<double>(tempo) * 100.0, "00.0"); }

std::string S(const QString& s) { return s.toStdString(); }

// An encoder path is stored only when it names an existing file.
void StoreExePath(const QLineEdit* box, const char* section, const char* key, const std::string& what) {
    const std::string text = S(box->text());
    // The test trims the text, but the setting gets the text as typed. A blank box also takes the
    // message branch, so clearing a path is never stored.
    if (!Trim(text).empty() && FileExists(Trim(text))) {
        WriteSetting(section, key, text);
    } else {
        MsgBox(what + "\r\n" + text + "\r\ndoes not exists", vbOKOnly);
    }
}

} // namespace

// Every widget is built and wired before Form_Load fills them. The filter is installed after all
// children exist, so it covers exactly the widgets made here.
OptionsFrm::OptionsFrm(QWidget* parent) : ModalForm(parent) {
    setObjectName("OptionsFrm");
    setWindowTitle(" Options");
    auto* lay = new QVBoxLayout(this);
    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName("TabStrip1");
    // Tab indices 0 to 3 map to TabFramePic[1] to [4]; TabStrip1_Click adds one.
    for (const char* t : {"Play Sound", "Screen Color", "File/Folder", "User Guide"}) TabStrip1->addTab(t);
    lay->addWidget(TabStrip1);
    auto* pages = new QGridLayout;
    lay->addLayout(pages, 1);
    // All four pages are stacked in the same grid cell, and visibility picks the one shown. Slot 0
    // is not filled, which is why eventFilter searches from begin() + 1.
    for (int i = 1; i <= 4; ++i) {
        TabFramePic[i] = new QWidget(this);
        TabFramePic[i]->setObjectName(QString("TabFramePic%1").arg(i));
        pages->addWidget(TabFramePic[i], 0, 0);
    }

    // Page 1
    auto* p1 = new QVBoxLayout(TabFramePic[1]);
    Frame1[0] = new QGroupBox("Sound Driver (and DirectX)", TabFramePic[1]);
    auto* f0 = new QGridLayout(Frame1[0]);
    const char* drvCaps[3] = {"Put Off", "Put On", "Check DirectX7"};
    for (int i = 0; i < 3; ++i) {
        SoundDriverBtn[i] = new QPushButton(drvCaps[i], Frame1[0]);
        SoundDriverBtn[i]->setObjectName(QString("SoundDriverBtn%1").arg(i));
        // "Put On" (button 1) goes in column 0 and "Put Off" (button 0) goes in column 1, so the
        // screen order differs from the array order.
        f0->addWidget(SoundDriverBtn[i], 0, i == 1 ? 0 : (i == 0 ? 1 : 2));
    }
    f0->addWidget(new QLabel("Status:", Frame1[0]), 1, 0);
    // Three lamp colours are made, but only lamp 0 is placed in the layout, and only lamp 0 starts
    // visible.
    const int32_t lamp[3] = {vbGreen, 0xC0C0C0, vbRed};
    for (int i = 0; i < 3; ++i) {
        DSoundOnImg[i] = new QLabel(Frame1[0]);
        DSoundOnImg[i]->setObjectName(QString("DSoundOnImg%1").arg(i));
        DSoundOnImg[i]->setFixedSize(16, 16);
        DSoundOnImg[i]->setStyleSheet("background:" + WinColorToQColor(lamp[i]).name());
        DSoundOnImg[i]->setVisible(i == 0);
    }
    f0->addWidget(DSoundOnImg[0], 1, 1);
    f0->addWidget(new QLabel("(Green = Using DirectX, Gray = Using WinApi, Red = Off / Fail)", Frame1[0]), 2, 0, 1, 3);
    Frame1[1] = new QGroupBox(TabFramePic[1]);
    auto* f1 = new QGridLayout(Frame1[1]);
    RecHidMainChk = new QCheckBox("Hide Main window while recording", Frame1[1]);
    LoopPlay_Chk = new QCheckBox("Loop Play", Frame1[1]);
    QuickPlayChk = new QCheckBox("Quick play on clicking or selecting on scale", Frame1[1]);
    RecHidMainChk->setObjectName("RecHidMainChk");
    LoopPlay_Chk->setObjectName("LoopPlay_Chk");
    QuickPlayChk->setObjectName("QuickPlayChk");
    f1->addWidget(RecHidMainChk, 0, 0, 1, 4);
    f1->addWidget(LoopPlay_Chk, 1, 0, 1, 4);
    f1->addWidget(QuickPlayChk, 2, 0, 1, 4);
    f1->addWidget(new QLabel("Play Tempo (Speed %):", Frame1[1]), 3, 0, 1, 4);
    // TempoTxt uses slots 1 and 2: Forward fills columns 0 to 1 and Reverse fills columns 2 to 3
    // of row 4.
    for (int i = 1; i <= 2; ++i) {
        TempoTxt[i] = new QLineEdit(Frame1[1]);
        TempoTxt[i]->setObjectName(QString("TempoTxt%1").arg(i));
        TempoTxt[i]->setToolTip(i == 1 ? "Tempo % Forward" : "Tempo % Reverse");
        f1->addWidget(new QLabel(i == 1 ? "Forward:" : "Reverse:", Frame1[1]), 4, (i - 1) * 2);
        f1->addWidget(TempoTxt[i], 4, (i - 1) * 2 + 1);
    }
    f1->addWidget(new QLabel("(10 to 200)", Frame1[1]), 5, 0, 1, 4);
    p1->addWidget(Frame1[0]);
    p1->addWidget(Frame1[1]);

    // Page 2
    auto* p2 = new QGridLayout(TabFramePic[2]);
    p2->addWidget(new QLabel("Choose an item to set color:", TabFramePic[2]), 0, 0);
    ColorNmLst = new QListWidget(TabFramePic[2]);
    ColorNmLst->setObjectName("ColorNmLst");
    p2->addWidget(ColorNmLst, 1, 0, 4, 1);
    p2->addWidget(new QLabel("Color:", TabFramePic[2]), 0, 1);
    ColorBtn = new QPushButton("Click here to change", TabFramePic[2]);
    ColorBtn->setObjectName("ColorBtn");
    p2->addWidget(ColorBtn, 1, 1);
    const char* presetCaps[3] = {"Choose  Scheme", "Default", "Current"};
    for (int i = 0; i < 3; ++i) {
        ColorPresetBtn[i] = new QPushButton(presetCaps[i], TabFramePic[2]);
        ColorPresetBtn[i]->setObjectName(QString("ColorPresetBtn%1").arg(i));
        // Button 0 sits at row 2, column 1; buttons 1 and 2 share row 3, in columns 1 and 2.
        p2->addWidget(ColorPresetBtn[i], 2 + (i == 0 ? 0 : 1), i == 0 ? 1 : i);
        // The index is captured so that the one handler can tell the three buttons apart.
        connect(ColorPresetBtn[i], &QPushButton::clicked, this, [this, i] { ColorPresetBtn_Click(i); });
    }
    p2->addWidget(new QLabel("Waveform display style:", TabFramePic[2]), 5, 0);
    DispStylCmb = new QComboBox(TabFramePic[2]);
    DispStylCmb->setObjectName("DispStylCmb");
    for (const char* s : kDrawStyles) DispStylCmb->addItem(s);
    p2->addWidget(DispStylCmb, 5, 1, 1, 2);

    // Page 3
    auto* p3 = new QVBoxLayout(TabFramePic[3]);
    TempPathTxt = new QLineEdit(TabFramePic[3]);
    Mp3EncoderTxt = new QLineEdit(TabFramePic[3]);
    Wm8UtilTxt = new QLineEdit(TabFramePic[3]);
    TempPathTxt->setObjectName("TempPathTxt");
    Mp3EncoderTxt->setObjectName("Mp3EncoderTxt");
    Wm8UtilTxt->setObjectName("Wm8UtilTxt");
    p3->addWidget(new QLabel(TempFolderCaption, TabFramePic[3]));
    p3->addWidget(TempPathTxt);
    auto* hint = new QLabel("(If you have multiple hard disks, choose a path in a fastest hard disk that has "
                            "largest free space)", TabFramePic[3]);
    hint->setWordWrap(true);
    p3->addWidget(hint);
    p3->addWidget(new QLabel("External Mp3 Encoder:", TabFramePic[3]));
    p3->addWidget(Mp3EncoderTxt);
    p3->addWidget(new QLabel("Windows Media 8 Encoding Utility (WM8EUTIL.exe):", TabFramePic[3]));
    p3->addWidget(Wm8UtilTxt);
    p3->addStretch(1);
    // These flags let StoreUpdates skip paths the user never edited. Form_Load clears them after
    // its own setText calls, which fire textChanged too.
    connect(TempPathTxt, &QLineEdit::textChanged, this, [this] { TempPathChanged = true; });
    connect(Mp3EncoderTxt, &QLineEdit::textChanged, this, [this] { Mp3EncoderChanged = true; });
    connect(Wm8UtilTxt, &QLineEdit::textChanged, this, [this] { Wm8UtilChanged = true; });

    // Page 4
    auto* p4 = new QHBoxLayout(TabFramePic[4]);
    GuidOpnFrame = new QGroupBox("Guide Option:", TabFramePic[4]);
    GuidOpnFrame->setObjectName("GuidOpnFrame");
    auto* g = new QVBoxLayout(GuidOpnFrame);
    const char* guideCaps[3] = {"I am experienced / don't like that (Don't show me any guide)",
                                "I am normal (Show me only that i don't know)",
                                "I am new user / learning (Show me all guides once again)"};
    // Buttons are added in the order 2, 0, 1, so the new-user choice is listed first. The array
    // index keeps its meaning, and StoreUpdates reads it by index.
    for (int i : {2, 0, 1}) {
        Guide_Option[i] = new QRadioButton(guideCaps[i], GuidOpnFrame);
        Guide_Option[i]->setObjectName(QString("Guide_Option%1").arg(i));
        g->addWidget(Guide_Option[i]);
    }
    GuideImg = new QLabel("Guide", TabFramePic[4]);
    GuideImg->setObjectName("GuideImg");
    GuideImg->setStyleSheet("background: #FFFFC0; border: 1px solid black; padding: 6px");
    // A QLabel has no click signal; eventFilter turns a mouse release on it into GuideImg_Click.
    GuideImg->setCursor(Qt::PointingHandCursor);
    p4->addWidget(GuidOpnFrame, 1);
    p4->addWidget(GuideImg, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    HelpBtn = new QPushButton("Help", this);
    OkBtn->setObjectName("OkBtn");
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn->setObjectName("HelpBtn");
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
    lay->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, &OptionsFrm::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &OptionsFrm::CancelBtn_Click);
    connect(HelpBtn, &QPushButton::clicked, this, &OptionsFrm::HelpBtn_Click);
    connect(TabStrip1, &QTabBar::currentChanged, this, &OptionsFrm::TabStrip1_Click);
    connect(ColorNmLst, &QListWidget::currentRowChanged, this, &OptionsFrm::ColorNmLst_Click);
    connect(ColorBtn, &QPushButton::clicked, this, &OptionsFrm::ColorBtn_Click);
    // Mouse-over texts and the sample guide picture.
    installEventFilter(this);
    // Each child that exists now, labels included, gets the filter, so Enter events reach
    // eventFilter.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    Form_Load();
}

void OptionsFrm::Form_Load() {
    // The size is given in twips and converted to pixels.
    resize(TwipsToPixels(6375), TwipsToPixels(5055));
    LoopPlay_Chk->setChecked(LoopOn);
    QuickPlayChk->setChecked(QuickPlay);
    TempoTxt[1]->setText(Q(TempoText(TempoFor)));
    TempoTxt[2]->setText(Q(TempoText(TempoRev)));
    // The first addTab already made index 0 current, so setCurrentIndex(0) emits no
    // currentChanged. The handler is therefore called directly to set page visibility.
    TabStrip1->setCurrentIndex(0);
    TabStrip1_Click();
    // SchemeColors changes only in StoreUpdates or through the calls it makes; every edit on this
    // page goes to WorkColors.
    for (int i = 1; i <= 16; ++i) WorkColors[i] = SchemeColors[i];
    ColorNmLst->clear();
    // Rows follow each item's ColorItemNo position from 1 to 16, and each row keeps its item
    // number in UserRole, so a row index is not an item number. An item whose position is outside
    // 1 to 16 is not listed.
    for (int pos = 1; pos <= 16; ++pos)
        for (int item = 1; item <= 16; ++item)
            if (ColorItemNo[item] == pos) {
                auto* line = new QListWidgetItem(Q(ColorItemName[item]), ColorNmLst);
                line->setData(Qt::UserRole, item);
            }
    ColorNmLst->setCurrentRow(0);
    ShowColorBtn();
    // Styles count from 1 and rows count from 0.
    DispStylCmb->setCurrentIndex(WaveFormDrawStyle - 1);
    // Only experienced (0) or normal (1) is preselected. The new-user choice never starts checked,
    // because storing it deletes the acknowledged-tip file.
    Guide_Option[ShowNewUserGuide ? 1 : 0]->setChecked(true);
    TempPathTxt->setText(Q(TempRoot));
    TempPathChanged = false;
    Mp3EncoderTxt->setText(Q(Trim(ReadSetting("Mp3", "ExeName", ""))));
    Mp3EncoderChanged = false;
    Wm8UtilTxt->setText(Q(Trim(ReadSetting("Wma", "WM8EUTILExe", ""))));
    Wm8UtilChanged = false;
    RecHidMainChk->setChecked(ReadSettingBool("Record", "HideMainWindow", "0"));
}

void OptionsFrm::TabStrip1_Click() {
    // The tab index counts from 0 and the pages count from 1.
    const int page = TabStrip1->currentIndex() + 1;
    for (int i = 1; i <= 4; ++i) TabFramePic[i]->setVisible(i == page);
}

int32_t OptionsFrm::SelectedColorItem() const {
    const QListWidgetItem* line = ColorNmLst->currentItem();
    // Returns 0 when no row is current.
    return line ? line->data(Qt::UserRole).toInt() : 0;
}

void OptionsFrm::ShowColorBtn() {
    const int32_t item = SelectedColorItem();
    // With no selection, or an item outside 1 to 16, the button keeps its last colour and
    // ColorBtnColor is left as it was.
    if (item < 1 || item > 16) return;
    ColorBtnColor = WorkColors[item];
    ColorBtn->setStyleSheet("background:" + WinColorToQColor(ColorBtnColor).name());
}

void OptionsFrm::ColorNmLst_Click() { ShowColorBtn(); }

void OptionsFrm::ColorBtn_Click() {
    const int32_t item = SelectedColorItem();
    if (item < 1) return;
    // The dialog starts from the shown colour. A cancelled dialog returns no value and changes
    // nothing.
    const auto chosen = ShowColorDialog(ColorBtnColor, "Select Color");
    if (!chosen) return;
    WorkColors[item] = *chosen;
    ShowColorBtn();
}

void OptionsFrm::ColorPresetBtn_Click(int index) {
    const int32_t item = SelectedColorItem();
    // Index 1 sets the selected item back to its default and index 2 back to the live scheme
    // colour; with no selection both only refresh the button. Index 0 opens the scheme chooser
    // and, on OK, replaces all 16 working colours.
    if (index == 1 && item >= 1) {
        WorkColors[item] = DefaultSchemeColor(item);
    } else if (index == 2 && item >= 1) {
        WorkColors[item] = SchemeColors[item];
    } else if (index == 0) {
        ColorSchemeFrm& schemes = ColorSchemeForm();
        // Cleared before showing, so that a true left over from an earlier use is not read as this
        // choice.
        schemes.OkClicked = false;
        schemes.FirstTime = false;
        schemes.ShowModal();
        if (schemes.OkClicked) {
            // Slot 0 of the 17 is unused; items run from 1 to 16.
            std::array<int32_t, 17> chosen{};
            schemes.GetColorSchemeChosn(chosen);
            for (int i = 1; i <= 16; ++i) WorkColors[i] = chosen[i];
        }
    }
    ShowColorBtn();
}

void OptionsFrm::GuideImg_Click() {
    // Shows the sample tip even when guides are off or the tip is already acknowledged, then
    // restores the setting. A tick given here still stores the key and counts toward
    // GuideTipsAckInRow.
    const bool saved = ShowNewUserGuide;
    ShowNewUserGuide = true;
    ShowUserGuideTip("This kind of yellow boxes will pop up at many places to guide you.", "", true);
    ShowNewUserGuide = saved;
}

void OptionsFrm::OkBtn_Click() {
    UpdateEditings();
    CloseOk();
}

void OptionsFrm::CancelBtn_Click() { CloseCancel(); }

void OptionsFrm::HelpBtn_Click() { ShowHelpTopic(OptionsHelpTopic); }

void OptionsFrm::UpdateEditings() {
    // A fault ends the storing; what was stored before it stays.
    TrapCommand({}, [this] { StoreUpdates(); });
}

void OptionsFrm::StoreUpdates() {
    LoopOn = LoopPlay_Chk->isChecked();
    PlayLoopToggle();

    QuickPlay = QuickPlayChk->isChecked();
    WriteSetting("Setting", "QuickPlay", BoolText(QuickPlay));

    // The tempos go only into the globals here; WriteExitSettings writes them to the settings file
    // at exit.
    TempoFor = TempoFromText(S(TempoTxt[1]->text()));
    TempoRev = TempoFromText(S(TempoTxt[2]->text()));

    // An index of -1 (no row) is ignored, and the style is written only when it changes.
    if (DispStylCmb->currentIndex() >= 0 && DispStylCmb->currentIndex() + 1 != WaveFormDrawStyle) {
        WaveFormDrawStyle = DispStylCmb->currentIndex() + 1;
        WriteSetting("Color", "WaveFormDrawStyle", std::to_string(WaveFormDrawStyle));
    }
    bool colorsChanged = false;
    // Once one colour differs, the rest are not compared.
    for (int i = 1; i <= 16; ++i) colorsChanged = colorsChanged || WorkColors[i] != SchemeColors[i];
    if (colorsChanged) {
        std::string list;
        for (int i = 1; i <= 16; ++i) {
            SchemeColors[i] = WorkColors[i];
            // The setting is the 16 colour numbers in item order, joined by commas with none
            // trailing, as in "255,0,65280,…".
            list += (i > 1 ? "," : "") + std::to_string(WorkColors[i]);
        }
        WriteSetting("Color", "ColorList", list);
    }

    // New user turns guides on and deletes the acknowledged-tip file, so every tip shows again.
    // Otherwise guides stay on unless experienced is checked, and normal keeps the file.
    if (Guide_Option[2]->isChecked()) {
        ShowNewUserGuide = true;
        DeleteFileIfExists(UserGuideIniPath());
    } else {
        ShowNewUserGuide = !Guide_Option[0]->isChecked();
    }
    WriteSetting("General", "ShowNewUserGuide", BoolText(ShowNewUserGuide));

    WriteSetting("Record", "HideMainWindow", BoolText(RecHidMainChk->isChecked()));

    if (TempPathChanged) {
        std::string path = S(TempPathTxt->text());
        // One trailing slash or backslash is removed, so "/tmp/work/" becomes "/tmp/work". A lone
        // "/" becomes empty, which is why the test appends "/" and the comparison uses "/" for an
        // empty path.
        if (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
        // For a folder that does not exist, a message is shown and nothing is stored. For the same
        // folder as TempRoot, nothing is stored and no message is shown.
        if (!IsDirectory(path + "/")) {
            MsgBox("New path for temporary files\r\n" + path + "\r\ndoes not exists", vbOKOnly);
        } else if (!SamePath(path.empty() ? "/" : path, TempRoot)) {
            // Start-up reads it and puts the per-version folder below it.
            WriteSetting("General", "TmpDir0", path);
            MsgBox("New path for temporary files will be used\r\nafter you restart " + AppTitle, vbOKOnly);
        }
    }
    // Only edited boxes are checked, so an invalid path left untouched brings no message.
    if (Mp3EncoderChanged) StoreExePath(Mp3EncoderTxt, "Mp3", "ExeName", "Mp3 encoder exe file");
    if (Wm8UtilChanged)
        StoreExePath(Wm8UtilTxt, "Wma", "WM8EUTILExe", "Windows Media 8 Encoding Utility exe file");
}

bool OptionsFrm::eventFilter(QObject* o, QEvent* e) {
    // Entering a listed widget shows its text. Entering the form, a frame, the tab strip, any
    // label or a page clears the text. Other widgets leave the text as it was. The release on
    // GuideImg is consumed, so it goes no further.
    if (e->type() == QEvent::Enter) {
        if (o == ColorBtn) ShowStatusText("Click here to choose a color");
        else if (o == ColorNmLst) ShowStatusText("Choose an item here and choose a color");
        else if (o == ColorPresetBtn[0]) ShowStatusText("Click to set all colors to default colors");
        else if (o == ColorPresetBtn[1]) ShowStatusText("Click to set this (one) color to default color");
        else if (o == ColorPresetBtn[2]) ShowStatusText("Click to set this (one) color to current color");
        else if (o == Guide_Option[0] || o == Guide_Option[1] || o == Guide_Option[2])
            ShowStatusText("Choose your option. Better to leave it as normal. New user should get more guide "
                           "boxes, which is unnecessary for experienced user.");
        else if (o == LoopPlay_Chk) ShowStatusText("Check \"ON\" to keep playing the sound continuously");
        else if (o == this || o == Frame1[0] || o == Frame1[1] || o == TabStrip1 || qobject_cast<QLabel*>(o) ||
                 std::find(TabFramePic.begin() + 1, TabFramePic.end(), o) != TabFramePic.end())
            ShowStatusText("");
    } else if (e->type() == QEvent::MouseButtonRelease && o == GuideImg) {
        GuideImg_Click();
        return true;
    }
    return ModalForm::eventFilter(o, e);
}

} // namespace zv
