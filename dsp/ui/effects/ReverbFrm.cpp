/*
 * Builds the reverb window: an introductory line, two value rows and the buttons. Each box is
 * bound to its piece of Effects/Reverb, whose default is 0.3,30.
 */
#include "dsp/ui/effects/ReverbFrm.h"
#include "dsp/ui/effects/ValueRows.h"
#include <QHBoxLayout>
#include <QLineEdit>

namespace zv {

ReverbFrm::ReverbFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("ReverbFrm");
    setWindowTitle("Enter Reverb Parameters:");
    HelpContextID = 580;
    DurTxt = NamedBox("", "DurTxt");
    DensTxt = NamedBox("", "DensTxt");
    MakeButtons("OK", "Cancel", "Help");
    LayOutValueRows(this, "Reverb will modify audio as if it is being played in a hall, adding too many small echoes. ",
           {{"Duration (Seconds) :", DurTxt, "(0.005 to 2.0)",
             "Use shorter duration for small hall like effect and longer duration for bigger hall."},
            {"Density (%) :", DensTxt, "(1 to 100)", "Higher density will produce more numbers making it higher volume."}},
           ButtonRow(true));
    // The duration excludes its low end of 0.005 and includes 2.0; the density admits 1 to 100
    // inclusive. A stored value outside these ranges shows the fallback, 0.3 or 30.
    BindSettings({
        {.Control = DurTxt, .Section = "Effects", .Key = "Reverb", .Default = "0.3,30", .Piece = 1,
         .Kind = SettingKind::Single, .Lo = 0.005, .LoOpen = true, .Hi = 2.0, .Fallback = "0.3"},
        {.Control = DensTxt, .Section = "Effects", .Key = "Reverb", .Default = "0.3,30", .Piece = 2,
         .Kind = SettingKind::Whole, .Lo = 1, .Hi = 100, .Fallback = "30"},
    });
    ClearStatusOver({});
}

} // namespace zv
