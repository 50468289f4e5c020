#pragma once
// The bookmark windows driven as a user drives them: the editor window and a
// main window over real files made by sox, the bookmark commands in the
// command table, and each modal window answered in turn by the test (a window
// no answer is queued for is cancelled).
#include "bookmarks/BokMrkEdtFrm.h"
#include "bookmarks/BokMrkFrm.h"
#include "bookmarks/BokMrkSavFrm.h"
#include "bookmarks/BookmarkCmdMod.h"
#include "tests/view/ui/EditorInputSupport.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <deque>

namespace zvtest {

class BookmarkWindows : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        if (IsSkipped()) return;
        zv::InstallBookmarkCommands(Mother.get());
        zv::SetFormHook([this](QDialog* d, const std::string& name) {
            if (auto* g = dynamic_cast<zv::UserGuideFrm*>(d)) {
                Tips.push_back(g->GuideLbl->text().toStdString());
                d->reject();
                return;
            }
            Forms.push_back(name);
            if (Answers.empty()) return;   // left open: cancelled
            auto answer = std::move(Answers.front());
            Answers.pop_front();
            answer(d);
        });
    }
    void TearDown() override {
        Answers.clear();
        EditorInput::TearDown();
    }

    // The next modal window is answered by fn, given the window as its type.
    template <class Form>
    void Answer(std::function<void(Form&)> fn) {
        Answers.push_back([fn = std::move(fn)](QDialog* d) {
            auto* f = dynamic_cast<Form*>(d);
            ASSERT_NE(f, nullptr) << "another window came: " << d->objectName().toStdString();
            fn(*f);
        });
    }
    // Chooses list line `row` (0-based) in the manager's choose mode and presses OK.
    void AnswerChoose(int row) {
        Answer<zv::BokMrkFrm>([row](zv::BokMrkFrm& f) {
            ClickLine(f.BookMarkLst, row);
            QTest::mouseClick(f.OkBtn, Qt::LeftButton);
        });
    }

    static void ClickLine(QListWidget* list, int row) {
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    static void Type(QLineEdit* box, const std::string& text) {
        box->selectAll();
        QTest::keyClicks(box, QString::fromStdString(text));
    }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    static std::string Text(const QLineEdit* b) { return b->text().toStdString(); }
    static std::string Text(const QLabel* l) { return l->text().toStdString(); }

    zv::BookmarkSet& Set(int32_t no) { return Rec(no).Bookmarks; }
    static zv::BookmarkInfo Mark(const std::string& name, int32_t from, int32_t to) {
        zv::BookmarkInfo b;
        b.Name = name;
        b.StartPos = from;
        b.EndPos = to;
        b.PointKind = to > from ? zv::PointKind::Range : zv::PointKind::Flag;
        b.Height = 60;
        b.Color = 0x00FF00;
        return b;
    }
    static void Put(zv::BookmarkSet& set, std::initializer_list<zv::BookmarkInfo> marks) {
        for (const zv::BookmarkInfo& b : marks) {
            set.Items.push_back(b);
            ++set.Count;
        }
    }
    static std::vector<std::string> Names(const zv::BookmarkSet& set) {
        std::vector<std::string> out;
        for (int32_t i = 1; i <= set.Count; ++i) out.push_back(set.Items[static_cast<size_t>(i)].Name);
        return out;
    }

    std::deque<std::function<void(QDialog*)>> Answers;
};

} // namespace zvtest
