#pragma once
// For the benchmarks that run the whole program: closing it again.
#include "app/UserInterface.h"
#include "mainwin/MotherFrm.h"
#include "platform/Dialogs.h"
#include "platform/qt/FormSeam.h"
#include "storage/FileRecords.h"

namespace zvbench {

// Closes the main window without questions (changed files are dropped) and
// takes the program's seams away.
inline void StopProgram() {
    for (int32_t i = 1; i <= zv::FileRecordsMax; ++i)
        if (!zv::FileRecords[i].IsFree && zv::FileRecords[i].FileMemo) zv::FileRecords[i].FileMemo->DataChanged = false;
    if (zv::MotherForm) {
        zv::MotherForm->close();
        delete zv::MotherForm;
        zv::MotherForm = nullptr;
    }
    zv::SetFormHook({});
    zv::SetUserInterface(nullptr);
    zv::SetDialogs(nullptr);
}

} // namespace zvbench
