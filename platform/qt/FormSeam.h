#pragma once
// Modal windows go through one call so a test can answer them: with a hook
// installed, the hook gets the window (already loaded and filled by the caller),
// may click its buttons, and the window is never run as a real modal loop.
#include <QDialog>
#include <functional>
#include <string>

class QCloseEvent;

namespace zv {

// Shows dlg modally (exec) unless a test hook is set; returns the dialog's
// result. The windows under it are painted over where it stood before this
// returns, as what follows may be long work that holds the event loop.
int ShowModalForm(QDialog* dlg);

// Runs fn once, just before the next modal window is shown (hook or not); an
// empty function cancels it. Start-up draws its held window with it, so a box
// shown during start-up stands over the window drawn.
void BeforeNextModal(std::function<void()> fn);

// The width a title bar needs to show title whole: the text in the bold
// title font, and room for the window's icon and its three buttons.
int TitleBarWidth(const QString& title, const QWidget* window);

// Test hook: called with the window, shown, and its object name (the class name
// when it has none); must close it (accept, reject or a button click). A window
// the hook leaves open is cancelled. Pass an empty function to remove it.
using FormHook = std::function<void(QDialog*, const std::string&)>;
void SetFormHook(FormHook hook);

// Base of the program's modal windows. The caller fills the window, calls
// ShowModal and reads OkClicked and the values the window left. Parameter
// windows build on EntryForm (platform/qt/EntryForm.h), the kit beside it. The close box
// and Escape are Cancel: OkClicked false, result Rejected. A window that closes
// itself in code (close(), as "Unload Me") keeps the OkClicked its handler set.
class ModalForm : public QDialog {
    Q_OBJECT
public:
    explicit ModalForm(QWidget* parent = nullptr, Qt::WindowFlags f = {});
    bool OkClicked = false;

    // OkClicked starts false; shows the window through the seam.
    virtual int ShowModal();
    // For the OK and Cancel buttons' handlers once they have checked their values.
    void CloseOk();
    void CloseCancel();
    // Closes the window keeping OkClicked as the handler set it.
    void Unload();

    // Escape, the close box and CloseCancel come here; a window that must do
    // something on Cancel overrides it and calls ModalForm::reject().
    void reject() override;

    // What its controls need, and at least what its title needs to show
    // whole in the title bar beside the window's icon and buttons.
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool unloading_ = false;
};

} // namespace zv
