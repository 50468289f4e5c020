#include "platform/qt/QtDialogs.h"
#include "platform/qt/DrawingDescriptors.h"
#include "platform/qt/FileFilter.h"
#include "platform/qt/FormSeam.h"
#include "platform/qt/Twips.h"
#include "platform/qt/WinColor.h"
#include "platform/qt/QtText.h"
#include "platform/Env.h"
#include "platform/FileReplacer.h"
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCursor>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <functional>

namespace zv {

namespace {

QString TitleOr(const std::string& title, const std::string& fallback) {
    return Q(title.empty() ? fallback : title);
}

// A message box that, like the old one, cannot be closed or escaped unless it
// has a Cancel (or only an OK) button, and is as wide as its title needs.
class VbMessageBox : public QMessageBox {
public:
    explicit VbMessageBox(QWidget* parent) : QMessageBox(parent) {}
    bool CanEscape = true;

protected:
    bool event(QEvent* e) override {
        const QEvent::Type type = e->type();
        // Qt sizes the box from its layout as it shows and on each layout
        // request; the title's room is put in that layout first.
        if (type == QEvent::Show || type == QEvent::LayoutRequest || type == QEvent::WindowTitleChange)
            MakeRoomForTitle();
        const bool done = QMessageBox::event(e);
        if ((type == QEvent::Show || type == QEvent::LayoutRequest) && isVisible()) HoldContent();
        return done;
    }
    // The row of buttons as wide as the title needs, where that is wider than
    // the buttons themselves, so that Qt's own sizing and centring make room
    // for it. Never from the box's own size: read before its layout has run,
    // that is the size it was made with.
    void MakeRoomForTitle() {
        auto* buttons = findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
        if (!buttons || !layout()) return;
        const QScreen* s = screen();
        const int frame = frameGeometry().width() - width();   // the frame's sides, once it has one
        int need = TitleBarWidth(windowTitle(), this);
        if (s) need = std::min(need, s->availableGeometry().width() - frame);
        const QMargins m = layout()->contentsMargins();
        const int room = need - m.left() - m.right();
        // A minimum set on a widget stands in for its own: one under the
        // buttons' width would squeeze them.
        buttons->setMinimumWidth(room > buttons->sizeHint().width() ? room : 0);
    }
    // Just after Qt has sized the box: at least what its layout needs, past
    // the width Qt stops at on a wide screen, and that size asked for again
    // when the window system last reported a smaller one.
    void HoldContent() {
        QLayout* l = layout();
        if (!l) return;
        l->activate();
        const QSize chosen = minimumSize();   // Qt fixes the box at the size it chose
        const QSize least = l->totalMinimumSize();
        const int w = std::max(chosen.width(), least.width());
        const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : std::max(chosen.height(), least.height());
        setMinimumSize(w, h);
        setMaximumSize(w, h);
        if (size() != QSize(w, h)) resize(w, h);
        if (w > chosen.width()) Recentre();
    }
    // Widened, it stands again over the middle of its window (the screen's
    // without one), frame and all on the screen.
    void Recentre() {
        const QScreen* s = screen();
        const QRect room = s ? s->availableGeometry() : QRect();
        const int frameWidth = frameGeometry().width();
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        int left = (over ? over->geometry().center() : s ? room.center() : geometry().center()).x() - frameWidth / 2;
        if (s) left = std::clamp(left, room.left(), std::max(room.left(), room.right() + 1 - frameWidth));
        move(left, pos().y());
    }
    void closeEvent(QCloseEvent* e) override {
        if (!CanEscape) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!CanEscape && e->key() == Qt::Key_Escape) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
};

} // namespace

int QtDialogs::MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    VbMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setWindowTitle(TitleOr(title, AppTitle));
    box.setTextFormat(Qt::PlainText);
    box.setText(Q(prompt));
    switch (buttons & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }

    struct Answer {
        QAbstractButton* Button;
        int Result;
    };
    std::vector<Answer> answers;
    auto add = [&](QMessageBox::StandardButton sb, int result) {
        answers.push_back({box.addButton(sb), result});
    };
    int escapeResult = 0;
    switch (buttons & 0x7) {
    case vbOKCancel: add(QMessageBox::Ok, vbOK); add(QMessageBox::Cancel, vbCancel); escapeResult = vbCancel; break;
    case vbAbortRetryIgnore: add(QMessageBox::Abort, vbAbort); add(QMessageBox::Retry, vbRetry); add(QMessageBox::Ignore, vbIgnore); break;
    case vbYesNoCancel: add(QMessageBox::Yes, vbYes); add(QMessageBox::No, vbNo); add(QMessageBox::Cancel, vbCancel); escapeResult = vbCancel; break;
    case vbYesNo: add(QMessageBox::Yes, vbYes); add(QMessageBox::No, vbNo); break;
    case vbRetryCancel: add(QMessageBox::Retry, vbRetry); add(QMessageBox::Cancel, vbCancel); escapeResult = vbCancel; break;
    default: add(QMessageBox::Ok, vbOK); escapeResult = vbOK; break;
    }
    size_t def = 0;
    if ((buttons & 0x300) == vbDefaultButton2) def = 1;
    if ((buttons & 0x300) == vbDefaultButton3) def = 2;
    if (def >= answers.size()) def = 0;
    box.setDefaultButton(static_cast<QPushButton*>(answers[def].Button));
    box.CanEscape = escapeResult != 0;
    if (box.CanEscape) {
        for (const Answer& a : answers)
            if (a.Result == escapeResult) box.setEscapeButton(a.Button);
    } else {
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    }

    ShowModalForm(&box);
    for (const Answer& a : answers)
        if (a.Button == box.clickedButton()) return a.Result;
    // Closed without a button (only a test hook can do that to a box without
    // Cancel): an answer no caller takes as Yes, No, Retry or OK.
    return escapeResult != 0 ? escapeResult : vbCancel;
}

std::optional<std::string> QtDialogs::InputBox(const std::string& prompt, const std::string& title,
                                               const std::string& def, int xTwips, int yTwips) {
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("InputBox"));
    dlg.setWindowTitle(TitleOr(title, AppTitle));
    auto* label = new QLabel(Q(prompt), &dlg);
    label->setObjectName(QStringLiteral("PromptLbl"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMinimumWidth(260);
    auto* edit = new QLineEdit(Q(def), &dlg);
    edit->setObjectName(QStringLiteral("InputTxt"));
    edit->selectAll();
    auto* bb = new QDialogButtonBox(Qt::Vertical, &dlg);
    QPushButton* ok = bb->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = bb->addButton(QDialogButtonBox::Cancel);
    ok->setObjectName(QStringLiteral("OkBtn"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    ok->setDefault(true);
    QObject::connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* grid = new QGridLayout(&dlg);
    grid->addWidget(label, 0, 0);
    grid->addWidget(bb, 0, 1, Qt::AlignTop);
    grid->addWidget(edit, 1, 0, 1, 2);
    dlg.adjustSize();
    if (xTwips >= 0 || yTwips >= 0) {
        // A position left out is centred across the screen (x) or a third of the
        // way down (y), as the old box did.
        const QScreen* s = dlg.screen() ? dlg.screen() : QGuiApplication::primaryScreen();
        const QRect sr = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
        const int x = xTwips >= 0 ? TwipsToPixels(xTwips) : sr.x() + (sr.width() - dlg.width()) / 2;
        const int y = yTwips >= 0 ? TwipsToPixels(yTwips) : sr.y() + sr.height() / 3 - dlg.height() / 2;
        dlg.move(x, y);
    }
    edit->setFocus();
    if (ShowModalForm(&dlg) != QDialog::Accepted) return std::nullopt;
    return edit->text().toStdString();
}

namespace {

// A save dialog that refuses what is no file (a pipe, a device, a socket) as
// soon as it is chosen, before Qt would ask to replace it: the message says
// why and the dialog stays open for another name. A folder still opens.
class SaveableFileDialog : public QFileDialog {
public:
    SaveableFileDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title) {}
    // The path a chosen name saves to (its extension completed).
    std::function<std::string(const QString&)> Target;

    void accept() override {
        const QStringList files = selectedFiles();
        if (acceptMode() == AcceptSave && !files.isEmpty() && !QFileInfo(files.first()).isDir()) {
            // The name as typed first: Qt adds the default suffix to any
            // name without a dot, "/dev/null" too.
            const QString suffix = defaultSuffix();
            setDefaultSuffix({});
            const QStringList typed = selectedFiles();
            setDefaultSuffix(suffix);
            for (const std::string& path :
                 {typed.value(0, files.first()).toStdString(), files.first().toStdString(), Target(files.first())}) {
                if (!IsNotAFile(path)) continue;
                zv::MsgBox(NotAFileText(path), vbOKOnly);
                return;
            }
        }
        QFileDialog::accept();
    }
};

FileDialogResult RunFileDialog(const FileDialogRequest& req, bool save) {
    FileDialogResult res;
    res.FilterIndex = req.FilterIndex;
    const QString title = TitleOr(req.Title, save ? "Save As" : "Open");
    // The dialog reads folders on a thread Qt starts for it, and a thread
    // started with no descriptor free ends the program: what ran out is told
    // instead, and nothing is chosen.
    if (!DescriptorsFree(FreeForAWindow)) {
        const std::string folder = req.InitDir.empty() ? QDir::currentPath().toStdString() : req.InitDir;
        zv::MsgBox(FileErrorText(EMFILE, folder), vbOKOnly | vbExclamation, title.toStdString());
        return res;
    }
    SaveableFileDialog dlg(QApplication::activeWindow(), title);
    dlg.setObjectName(save ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"));
    // Our own dialog, so every run is alike and a test can answer it.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dlg.setFileMode(QFileDialog::AnyFile);
    else if (req.MultiSelect)
        dlg.setFileMode(QFileDialog::ExistingFiles);
    else
        dlg.setFileMode(req.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (save && !req.OverwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);

    const std::vector<FileFilterEntry> entries = ParseFileFilter(req.Filter);
    QStringList names;
    for (const FileFilterEntry& e : entries) names << Q(QtNameFilter(e));
    const int start = (req.FilterIndex >= 1 && req.FilterIndex <= static_cast<int>(entries.size()))
                          ? req.FilterIndex - 1
                          : 0;
    auto entryOf = [&](const QString& nameFilter) -> const FileFilterEntry* {
        const qsizetype i = names.indexOf(nameFilter);
        return i >= 0 ? &entries[static_cast<size_t>(i)] : nullptr;
    };
    // The suffix the dialog adds to a typed name follows the chosen filter.
    auto suffixFor = [&](const FileFilterEntry* e) {
        const std::string withExt = ApplyDefaultExtension("x", req.DefaultExt, e);
        return withExt == "x" ? QString() : Q(withExt.substr(2));
    };
    if (!names.isEmpty()) {
        dlg.setNameFilters(names);
        dlg.selectNameFilter(names[start]);
    }
    dlg.setDefaultSuffix(suffixFor(entries.empty() ? nullptr : &entries[static_cast<size_t>(start)]));
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                     [&](const QString& f) { dlg.setDefaultSuffix(suffixFor(entryOf(f))); });
    if (!req.InitDir.empty() && QFileInfo(Q(req.InitDir)).isDir()) dlg.setDirectory(Q(req.InitDir));
    if (!req.FileName.empty()) dlg.selectFile(Q(req.FileName));
    auto target = [&](const QString& f) {
        const std::string path = f.toStdString();
        return save ? ApplyDefaultExtension(path, req.DefaultExt, entryOf(dlg.selectedNameFilter())) : path;
    };
    dlg.Target = target;

    if (ShowModalForm(&dlg) != QDialog::Accepted) return res;
    if (!names.isEmpty()) {
        const qsizetype i = names.indexOf(dlg.selectedNameFilter());
        if (i >= 0) res.FilterIndex = static_cast<int>(i) + 1;
    }
    for (const QString& f : dlg.selectedFiles()) res.Files.push_back(target(f));
    return res;
}

} // namespace

FileDialogResult QtDialogs::OpenFile(const FileDialogRequest& req) { return RunFileDialog(req, false); }

FileDialogResult QtDialogs::SaveFile(const FileDialogRequest& req) { return RunFileDialog(req, true); }

int QtDialogs::ShowPopupMenu(const std::vector<PopupItem>& items) {
    QMenu menu(QApplication::activeWindow());
    menu.setObjectName(QStringLiteral("PopupMenu"));
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Caption == "-") {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(Q(items[i].Caption));
        a->setData(static_cast<int>(i));
        if (items[i].Checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : -1;
}

std::optional<int32_t> ShowColorDialog(int32_t initial, const std::string& title) {
    QColorDialog dlg(WinColorToQColor(initial), QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("ColorDialog"));
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    dlg.setWindowTitle(TitleOr(title, "Color"));
    if (ShowModalForm(&dlg) != QDialog::Accepted) return std::nullopt;
    return QColorToWinColor(dlg.selectedColor().isValid() ? dlg.selectedColor() : dlg.currentColor());
}

} // namespace zv
