#pragma once
// The kit for parameter windows: the modal windows in which a command asks its
// values. A window derives from EntryForm and gets, written once here:
//   - OK, Cancel and Help (MakeButtons): OK closes with OkClicked true; Cancel,
//     Escape and the close box with it false; Help and F1 open the window's
//     help page (HelpContextID) through the one help function. A window that
//     checks its boxes first overrides OkBtn_Click and calls CloseOk when they
//     are fine.
//   - the arrow while it is open: Ask (or ShowModal) shows the ordinary
//     pointer over the window, whatever the command showed (the hourglass),
//     and puts that pointer back when the window closes.
//   - its settings by name: a table of control, section and key, default
//     (BindSettings), read through the program's settings reader when the
//     window is made; a number outside its range, or no number at all, shows
//     its fallback. StoreSettings writes the controls back, when the command
//     has accepted the values.
//   - a preview: PlayPreview hands the window's buffers to the play dispatcher,
//     which plays copies of them; the window keeps its own for the next play.
//     A preview played stops when the window closes, inside the command's trap
//     (never as the window is destroyed, where a fault would end the program).
//   - the status line cleared while the pointer is over the window
//     (ClearStatusOver), and controls made with their names (NamedBox...).
//
// A window in a few lines:
//
//   class ReverbFrm : public EntryForm {
//   public:
//       ReverbFrm() {
//           setObjectName("ReverbFrm");
//           setWindowTitle("Enter Reverb Parameters:");
//           HelpContextID = 580;
//           DurTxt = NamedBox("", "DurTxt");
//           DensTxt = NamedBox("", "DensTxt");
//           MakeButtons();
//           auto* box = new QVBoxLayout(this);   // labels and boxes as the window shows them
//           box->addWidget(DurTxt);
//           box->addWidget(DensTxt);
//           box->addLayout(ButtonRow());
//           BindSettings({
//               {.Control = DurTxt, .Section = "Effects", .Key = "Reverb", .Default = "0.3,30", .Piece = 1,
//                .Kind = SettingKind::Single, .Lo = 0.005, .LoOpen = true, .Hi = 2.0, .Fallback = "0.3"},
//               {.Control = DensTxt, .Section = "Effects", .Key = "Reverb", .Default = "0.3,30", .Piece = 2,
//                .Kind = SettingKind::Whole, .Lo = 1, .Hi = 100, .Fallback = "30"},
//           });
//           ClearStatusOver({});
//       }
//       QLineEdit* DurTxt = nullptr;
//       QLineEdit* DensTxt = nullptr;
//   };
//
//   ReverbFrm f;                              // the boxes show the stored values
//   while (f.Ask()) {                         // OK
//       if (/* the boxes' values are fine */) {
//           f.StoreSettings();
//           /* process */
//           break;
//       }
//       MsgBox("Invalid duration ...");       // shown again as the user left it
//   }
#include "platform/qt/FormSeam.h"
#include <cstdint>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zv {

class BlockCarrBuffClass;

// ---- settings by name -------------------------------------------------------------

// How a setting's text becomes a control's value. Text is shown as stored;
// CheckedText too, when its leading number is admitted; the others are the
// text's leading number, Whole rounded halves to even, Single in single
// precision.
enum class SettingKind : int32_t { Text, Whole, Single, Double, CheckedText };
// How a text box is written back: its text as typed, trimmed of blanks, or
// its leading number as its shortest text (ShortNumberText).
enum class SettingStore : int32_t { AsTyped, Trimmed, AsNumber };

// A typed number as the windows and their commands read it: the text's
// leading number (0 when none), Whole rounded halves to even, Single held in
// single precision. A number too large to hold gives its signed infinity.
double LeadingNumber(const std::string& text, SettingKind kind);

// One row of a window's settings table. The control is a QLineEdit (its text),
// a QCheckBox (stored "1" when checked) or a QComboBox (its list index; an
// index outside the list falls back).
struct SettingField {
    QWidget* Control = nullptr;
    std::string Section;
    std::string Key;
    std::string Default;     // the key's default text (the whole list when Piece is set)
    int Piece = 0;           // 0 the whole value; n the n-th piece of a ","-list (fields of one key share it)
    SettingKind Kind = SettingKind::Text;
    double Lo = 0;           // numbers: admitted from Lo (above Lo when LoOpen) to Hi
    bool LoOpen = false;
    double Hi = 0;
    std::string Fallback;    // shown for a number not admitted; empty: the default's text
    std::string Format;      // a number's text: empty the shortest (".08"), else a Format pattern ("0.00")
    SettingStore Store = SettingStore::AsTyped;
};

// ---- preview --------------------------------------------------------------------------

// A short preview a window made (its effect on the first seconds of the
// selection): its channels as the file has them, the channel choice they were
// taken with, their format and the file samples they stand for. The window
// keeps the buffers; the dispatcher plays file-resident copies of them, the
// chosen channel alone when only one is chosen.
struct PreviewWave {
    const BlockCarrBuffClass* Left = nullptr;    // the left (or only) channel: choice 0 and 1
    const BlockCarrBuffClass* Right = nullptr;   // the right channel: choice 0 of a two-channel file, and 2
    int32_t Channel = 0;                         // 0 both, 1 left, 2 right
    int32_t Channels = 1;                        // the file's channel count
    int32_t Bits = 16;
    int32_t Freq = 0;
    int32_t From = 0;                            // the first and last file sample of the excerpt
    int32_t To = 0;
};

// ---- what the kit needs of the program ---------------------------------------------

// The program's settings file, status line and play dispatcher. The program
// installs its own (app/ui/QtUserInterface); a test may install a stand-in.
// With none installed settings read as their defaults, and nothing is
// written, shown or played.
class IEntryFormHost {
public:
    virtual ~IEntryFormHost() = default;
    virtual std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def) = 0;
    virtual void WriteSetting(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual void ShowStatusText(const std::string& text) = 0;
    // Plays the wave from its start, as the play buffers' replay does.
    virtual void PlayPreview(const PreviewWave& wave) = 0;
    // Stops whatever plays (before a preview is worked out, and when its
    // window closes); nothing while sound is off.
    virtual void StopPreview() {}
};
void SetEntryFormHost(IEntryFormHost* host);   // nullptr: none
IEntryFormHost* InstalledEntryFormHost();

// ---- the window ---------------------------------------------------------------------------

class EntryForm : public ModalForm {
    Q_OBJECT
public:
    using ModalForm::ModalForm;
    int HelpContextID = 0;
    // OkClicked (ModalForm): true after OK.
    QPushButton* OkBtn = nullptr;      // made by MakeButtons
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    // Shows the window with the arrow pointer; the pointer before comes back,
    // and a preview it played stops.
    int ShowModal() override;
    // ShowModal; true after OK.
    bool Ask();

    // Writes the bound controls to their settings (fields of one key joined
    // by ",", in piece order).
    void StoreSettings() const;
    // Reads them again (BindSettings has read them once).
    void LoadSettings();

    virtual void OkBtn_Click();       // CloseOk
    virtual void CancelBtn_Click();   // CloseCancel
    virtual void HelpBtn_Click();     // the help page of HelpContextID

protected:
    // Controls named as the window's members are.
    static QLabel* NamedLabel(const char* text, const char* name = nullptr);
    static QLineEdit* NamedBox(const char* text, const char* name);
    static QPushButton* NamedButton(const char* text, const char* name);
    // Makes OkBtn, CancelBtn and HelpBtn with these captions (nullptr: that
    // button is not made) and connects them to their handlers; OK is the
    // default button.
    void MakeButtons(const char* ok = "OK", const char* cancel = "Cancel", const char* help = "Help");
    // The buttons made, OK first, in a row; pushed to the right when asked.
    QHBoxLayout* ButtonRow(bool pushRight = false) const;
    // The window's settings table; its controls show the stored values at once.
    void BindSettings(std::vector<SettingField> fields);
    // Hands a preview to the play dispatcher; stops it.
    void PlayPreview(const PreviewWave& wave) const;
    void StopPreview() const;
    // The status line (ShowStatusText).
    static void StatusText(const std::string& text);
    // One key of the settings file, through the program: with none installed
    // the default is read and nothing is written.
    static std::string SettingText(const std::string& section, const std::string& key, const std::string& def);
    static void StoreSetting(const std::string& section, const std::string& key, const std::string& value);
    // The window itself and every control but those left out clear the status line.
    void ClearStatusOver(const std::vector<QWidget*>& except);
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::vector<SettingField> Settings;
    mutable bool PreviewPlayed = false;   // since the window was last shown
};

} // namespace zv
