#pragma once
// The message seam shown with Qt windows: message box, input box, open and save
// file dialogs, pop-up menu. The dialogs are run through ShowModalForm, so a test
// hook can answer them as well as a timer can (object names "MsgBox",
// "InputBox", "OpenFile", "SaveFile", "ColorDialog"). A message box without a
// Cancel button cannot be closed or escaped, as before; the file dialogs are
// Qt's own (not the desktop's), so every run behaves alike.
#include "platform/Dialogs.h"
#include <cstdint>
#include <optional>

namespace zv {

class QtDialogs : public IDialogs {
public:
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override;
    std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& def, int xTwips, int yTwips) override;
    FileDialogResult OpenFile(const FileDialogRequest& req) override;
    FileDialogResult SaveFile(const FileDialogRequest& req) override;
    // Only a checked entry is checkable, so the current choice alone shows a tick.
    int ShowPopupMenu(const std::vector<PopupItem>& items) override;
};

// The colour dialog of the old common dialog control; nullopt when cancelled.
// Colours are Windows colour values.
std::optional<int32_t> ShowColorDialog(int32_t initial, const std::string& title);

} // namespace zv
