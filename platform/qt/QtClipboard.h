#pragma once
// The system clipboard as text, behind the IClipboard seam of platform/Env.h.
#include "platform/Env.h"
#include <string>

namespace zv {

class QtClipboard : public IClipboard {
public:
    std::string GetText() override;
    void SetText(const std::string& text) override;
};

// Makes the Qt clipboard the one in force (the program's start-up calls it).
void InstallQtClipboard();

// Rich text on the clipboard (the transcript windows' Copy): RTF for programs
// that read it, the plain text beside it for the rest.
void SetClipboardRtf(const std::string& rtf, const std::string& plain);

} // namespace zv
