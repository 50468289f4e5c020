/*
 * Maps the old MousePointer values to Qt cursors and keeps one screen-wide pointer as a Qt
 * override cursor. SetScreenMousePointer pops the previous override before it pushes the next, so
 * at most one is pushed at a time. screenPointer records which value is in force.
 */
#include "platform/qt/MousePointer.h"
#include <QGuiApplication>

namespace zv {

QCursor VbCursor(int pointer) {
    switch (pointer) {
    case vbCrosshair: return QCursor(Qt::CrossCursor);
    case vbIbeam: return QCursor(Qt::IBeamCursor);
    // Three values share the four-way size cursor.
    case vbIconPointer: case vbSizePointer: case vbSizeAll: return QCursor(Qt::SizeAllCursor);
    case vbSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case vbSizeNS: return QCursor(Qt::SizeVerCursor);
    case vbSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case vbSizeWE: return QCursor(Qt::SizeHorCursor);
    case vbUpArrow: return QCursor(Qt::UpArrowCursor);
    case vbHourglass: return QCursor(Qt::WaitCursor);
    case vbNoDrop: return QCursor(Qt::ForbiddenCursor);
    case vbArrowHourglass: return QCursor(Qt::BusyCursor);
    case vbArrowQuestion: return QCursor(Qt::WhatsThisCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

namespace {
// vbDefault means no override is pushed; any other value means exactly one is on Qt's override
// stack.
int screenPointer = vbDefault;
}

void SetScreenMousePointer(int pointer) {
    if (pointer == screenPointer) return;
    // The old override is popped before the new one is pushed, so one vbDefault always clears the
    // screen pointer.
    if (screenPointer != vbDefault) QGuiApplication::restoreOverrideCursor();
    screenPointer = pointer;
    if (pointer != vbDefault) QGuiApplication::setOverrideCursor(VbCursor(pointer));
}

int ScreenMousePointer() { return screenPointer; }

} // namespace zv
