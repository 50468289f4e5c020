#pragma once
// The effect windows driven as a user drives them, over real files made by
// sox: the editor window and a main window behind them, the kit's settings
// through the program's settings file, and the play dispatcher with a server
// object that records what it is handed.
#include "app/Settings.h"
#include "app/ui/DsPlayClass.h"
#include "tests/view/ui/EditorInputSupport.h"
#include <QLineEdit>
#include <QTest>

namespace zvtest {

class EffectWindows : public EditorInput {
protected:
    // Types into a box and leaves it (Tab), as a user does.
    static void TypeAndLeave(QLineEdit* box, const std::string& text) {
        QWidget* w = box->window();
        if (!w->isActiveWindow()) {
            w->show();
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        }
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromStdString(text));
        QTest::keyClick(box, Qt::Key_Tab);
    }
    static std::string Text(const QLineEdit* box) { return box->text().toStdString(); }
    static std::string Setting(const std::string& section, const std::string& key) {
        return zv::ReadSetting(section, key, "<none>");
    }
    // The samples of a play buffer the dispatcher last handed to the server.
    static std::vector<int16_t> Played(const std::unique_ptr<zv::BlockCarrBuffClass>& buf) {
        std::vector<int16_t> out;
        if (!buf) return out;
        out.resize(static_cast<size_t>(buf->WaveINos));
        buf->ReadRange(1, buf->WaveINos, out.data());
        return out;
    }
    static std::vector<int16_t> Samples(zv::BlockCarrBuffClass& buf) {
        std::vector<int16_t> out(static_cast<size_t>(buf.WaveINos));
        buf.ReadRange(1, buf.WaveINos, out.data());
        return out;
    }
    // The server calls that hand a wave over ("WriteWaveMemo bits channels rate length").
    std::vector<std::string> Memos() const {
        std::vector<std::string> out;
        for (const std::string& c : Fake->Calls)
            if (c.rfind("WriteWaveMemo", 0) == 0) out.push_back(c);
        return out;
    }
    // A range selection of both channels (or the one channel chosen).
    void Select(int32_t no, int32_t from, int32_t to, int32_t channel = 0) {
        View(no).SelStart = from;
        View(no).SelEnd = to;
        View(no).SelBothChannels = channel == 0;
        View(no).SelChannel = channel == 0 ? 1 : channel;
    }
};

} // namespace zvtest
