#pragma once
// Mouse pointers of the old runtime: the MousePointer values of a control and the
// screen-wide pointer (the hourglass of long operations).
#include <QCursor>

namespace zv {

enum VbMousePointer : int {
    vbDefault = 0, vbArrow = 1, vbCrosshair = 2, vbIbeam = 3, vbIconPointer = 4, vbSizePointer = 5,
    vbSizeNESW = 6, vbSizeNS = 7, vbSizeNWSE = 8, vbSizeWE = 9, vbUpArrow = 10, vbHourglass = 11,
    vbNoDrop = 12, vbArrowHourglass = 13, vbArrowQuestion = 14, vbSizeAll = 15, vbCustom = 99,
};

// The Qt pointer for a MousePointer value; vbDefault and vbCustom give the arrow
// (a custom pointer is the control's own icon, see PictureBox::SetMouseIcon).
QCursor VbCursor(int pointer);

// Screen.MousePointer: vbHourglass (or any pointer but vbDefault) overrides the
// pointer of every window until vbDefault is set again. Setting the same value
// twice stacks nothing.
void SetScreenMousePointer(int pointer);
int ScreenMousePointer();

// Screen.MousePointer set to pointer for the life of the object; the pointer
// it found is put back however the scope ends (a modal window answered with
// the arrow, the hourglass over a long step).
class ScreenPointerKept {
public:
    explicit ScreenPointerKept(int pointer) : Saved(ScreenMousePointer()) { SetScreenMousePointer(pointer); }
    ~ScreenPointerKept() { SetScreenMousePointer(Saved); }
    ScreenPointerKept(const ScreenPointerKept&) = delete;
    ScreenPointerKept& operator=(const ScreenPointerKept&) = delete;

private:
    int Saved;
};

} // namespace zv
