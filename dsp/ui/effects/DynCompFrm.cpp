/*
 * Builds the dynamic compress/expand window. Its three boxes are laid out as value rows, each with
 * its range and explanation. Each box is then bound to one comma-separated piece of
 * Effects/DynamicCE, so it opens on its stored piece, or on its fallback when that piece is out of
 * range.
 */
#include "dsp/ui/effects/DynCompFrm.h"
#include "dsp/ui/effects/ValueRows.h"
#include <QHBoxLayout>
#include <QLineEdit>

namespace zv {

DynCompFrm::DynCompFrm(QWidget* parent) : EntryForm(parent) {
    setObjectName("DynCompFrm");
    setWindowTitle("Enter Dynamic Compress / Expand Parameters:");
    HelpContextID = 710;
    SampDurTxt = NamedBox("", "SampDurTxt");
    TargetVolTxt = NamedBox("", "TargetVolTxt");
    CutOffVolTxt = NamedBox("", "CutOffVolTxt");
    MakeButtons("OK", "Cancel", "Help");
    LayOutValueRows(this, nullptr,
           {{"Sampling Duration (Seconds) :", SampDurTxt, "Use range: 0.1 to 4.0",
             "Average volume for this much of audio samples will be checked to adjust a sample at the center of that "
             "region."},
            {"Target Volume (%) :", TargetVolTxt, "Use range 10 to 200",
             "This will be the final volume. Use less than 100 to compress, more than 100 to expand."},
            {"Cut off Volume (%) :", CutOffVolTxt, "Use range 0 to 10",
             "If the original volume is found less than this, the audio in that region will not be changed. Use it "
             "to avoid processing silence region so that, the noise is not amplified."}},
           ButtonRow(true));
    const char* key = "DynamicCE";
    const char* def = "0.3,100,3";
    // Pieces 1 to 3 share the default 0.3,100,3. LoOpen excludes the low end, so a stored duration
    // of 0.1 or a target of 10 falls back. A cut-off of 0 is kept, since its range is closed at
    // both ends.
    BindSettings({
        {.Control = SampDurTxt, .Section = "Effects", .Key = key, .Default = def, .Piece = 1,
         .Kind = SettingKind::Single, .Lo = 0.1, .LoOpen = true, .Hi = 4.0, .Fallback = "0.3"},
        // A stored target out of range shows 30, not the default's 100.
        {.Control = TargetVolTxt, .Section = "Effects", .Key = key, .Default = def, .Piece = 2,
         .Kind = SettingKind::Whole, .Lo = 10, .LoOpen = true, .Hi = 200, .Fallback = "30"},
        {.Control = CutOffVolTxt, .Section = "Effects", .Key = key, .Default = def, .Piece = 3,
         .Kind = SettingKind::Whole, .Lo = 0, .Hi = 10, .Fallback = "3"},
    });
    ClearStatusOver({});
}

} // namespace zv
