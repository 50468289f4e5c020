#pragma once
// "Enter Reverb Parameters:": the reverb's duration and density, shown as
// stored in Effects/Reverb (a stored value out of range shows its fallback).
// The window checks nothing: the Reverb command reads the boxes after OK,
// checks them, shows the window again after its message, and stores the
// boxes (StoreSettings, their texts as typed) once it accepts them.
#include "platform/qt/EntryForm.h"

class QLineEdit;

namespace zv {


class ReverbFrm : public EntryForm {
    Q_OBJECT
public:
    explicit ReverbFrm(QWidget* parent = nullptr);
    QLineEdit* DurTxt = nullptr;    // seconds
    QLineEdit* DensTxt = nullptr;   // percent
    // OkBtn, CancelBtn, HelpBtn (EntryForm).
};

} // namespace zv
