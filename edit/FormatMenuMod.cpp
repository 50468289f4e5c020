// The File > Format submenu shows the format of the file on screen; the
// format commands recognise a request for the format a file already has by
// these check marks.
#include "edit/EditCmdMod.h"
#include "mainwin/CommandTable.h"
#include "storage/FileRecords.h"
#include <QAction>
#include <string>

namespace zv {

namespace {
const int32_t StandardRates[9] = {11025, 22050, 44100, 8000, 12000, 16000, 24000, 32000, 48000};
std::string RateEntry(int i) { return "Format_FrQ_Menu" + std::to_string(i); }
} // namespace

void FormatMenuUpdate() {
    FileRecord* r = FileRecordAt(CurrentFile);
    if (!r || r->IsFree || !r->FileMemo) return;
    const FileMemoClass& d = *r->FileMemo;
    CommandTable& cmd = Commands();
    const bool stereo = d.WavFmtChannel == 2;
    cmd.SetChecked("Format_Channel_Stereo_Menu", stereo);
    cmd.SetChecked("Format_Channel_Mono_Menu", !stereo);
    cmd.SetEnabled("Transform Interchange", stereo);
    cmd.SetEnabled("Transform Channel Mix", stereo);
    cmd.SetChecked("Format_Bit_Menu0", d.WavFmtBits == 8);
    cmd.SetChecked("Format_Bit_Menu1", d.WavFmtBits == 16);
    bool standard = false;
    for (int i = 0; i <= 8; ++i) {
        const bool on = d.WavFmtFreq == StandardRates[i];
        cmd.SetChecked(RateEntry(i), on);
        standard = standard || on;
    }
    cmd.SetChecked(RateEntry(9), !standard);
    cmd.SetVisible(RateEntry(9), !standard);
    if (!standard) {
        cmd.SetCaption(RateEntry(9), std::to_string(d.WavFmtFreq) + " Hz");
        if (QAction* a = cmd.Action(RateEntry(9))) a->setData(QString::number(d.WavFmtFreq));
    }
}

} // namespace zv
