// The File > Format submenu shows the format of the file on screen; the
// format commands recognise a request for the format a file already has by
// these check marks.
#include "edit/EditCmdMod.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "storage/FileRecords.h"
#include <QAction>
#include <string>

namespace zv {

namespace {
std::string RateEntry(int i) { return CommandOf(cmd::Format_FrQ_Menu, i); }
} // namespace

void FormatMenuUpdate() {
    FileRecord* r = FileRecordAt(CurrentFile);
    if (!r || r->IsFree || !r->FileMemo) return;
    const FileMemoClass& d = *r->FileMemo;
    CommandTable& table = Commands();
    const bool stereo = d.WavFmtChannel == 2;
    table.SetChecked(cmd::Format_Channel_Stereo_Menu, stereo);
    table.SetChecked(cmd::Format_Channel_Mono_Menu, !stereo);
    table.SetEnabled(cmd::TransformInterchange, stereo);
    table.SetEnabled(cmd::TransformChannelMix, stereo);
    table.SetChecked(CommandOf(cmd::Format_Bit_Menu, 0), d.WavFmtBits == 8);
    table.SetChecked(CommandOf(cmd::Format_Bit_Menu, 1), d.WavFmtBits == 16);
    bool standard = false;
    for (int i = 0; i <= 8; ++i) {
        const bool on = d.WavFmtFreq == StandardRates[i];
        table.SetChecked(RateEntry(i), on);
        standard = standard || on;
    }
    table.SetChecked(RateEntry(9), !standard);
    table.SetVisible(RateEntry(9), !standard);
    if (!standard) {
        table.SetCaption(RateEntry(9), std::to_string(d.WavFmtFreq) + " Hz");
        if (QAction* a = table.Action(RateEntry(9))) a->setData(QString::number(d.WavFmtFreq));
    }
}

} // namespace zv
