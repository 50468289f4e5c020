// The display box in the lower right corner: the file's length and the
// selection's and the view's ends and lengths, as time texts or sample numbers.
#include "app/AppGlobals.h"
#include "app/TimeText.h"
#include "platform/VbNum.h"
#include "storage/FileRecords.h"
#include "view/DisplayMod.h"
#include "view/WaveEditor_Frm.h"
#include <QLabel>

namespace zv {


namespace {

void Put(QLabel* lbl, const std::string& text) { lbl->setText(QString::fromStdString(text)); }

// Writes From, To and Total of one label row, as time texts or sample texts.
void PutRow(const std::array<QLabel*, 4>& row, int64_t from, int64_t to, int64_t total, int32_t rate) {
    auto text = [&](int64_t n) {
        return ShowHhmmss == 1 ? SecondsToTimeText(static_cast<float>(double(n) / rate)) : NumText(n);
    };
    Put(row[1], text(from));
    Put(row[2], text(to));
    Put(row[0], text(total));
}

} // namespace

void ShowViewSelectionLabels(WaveEditor_Frm& f, int16_t DragMode) {
    FileRecord* r = DrawnFile();
    if (!r) return;
    const FileMemoClass& doc = *r->FileMemo;
    const ViewInfo& v = r->View;
    const int32_t rate = std::max(doc.WavFmtFreq, 1);
    const int64_t viewTo = int64_t(v.ViewStart) + v.ViewLength - 1;
    if (DragMode != 0) {
        PutRow(f.SelectLbl, f.DragSelStart, f.DragSelEnd, int64_t(f.DragSelEnd) - f.DragSelStart + 1, rate);
        PutRow(f.ViewLbl, v.ViewStart, viewTo, v.ViewLength, rate);
        return;
    }
    const int32_t N = doc.WavWaveINos;
    if (N <= 0) {
        Put(f.DisplayDurSmpLbl[1], "0");
        Put(f.DisplayDurTimLbl[1], "0");
        for (int i = 0; i <= 2; ++i) {
            Put(f.SelectLbl[i], "");
            Put(f.ViewLbl[i], "");
        }
        return;
    }
    Put(f.DisplayDurSmpLbl[1], NumText(N));
    Put(f.DisplayDurTimLbl[1], SecondsToTimeText(static_cast<float>(double(N) / rate)));
    PutRow(f.SelectLbl, v.SelStart, v.SelEnd, int64_t(v.SelEnd) - v.SelStart + 1, rate);
    PutRow(f.ViewLbl, v.ViewStart, viewTo, v.ViewLength, rate);
}

} // namespace zv
