#pragma once
// The layout the small value windows share: an optional line above, then one
// row per value (its label, its box, its range and what it is about), then
// the buttons.
#include <QString>
#include <initializer_list>

class QDialog;
class QLayout;
class QLineEdit;

namespace zv {

struct ValueRow {
    const char* Label;
    QLineEdit* Box;
    const char* Range;
    const char* About;
};

void LayOutValueRows(QDialog* w, const char* intro, std::initializer_list<ValueRow> rows, QLayout* buttons);

} // namespace zv
