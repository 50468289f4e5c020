/*
 * Lays a small value window out as an optional line, then a four-column grid with one row per
 * value, then the button layout, all under one vertical box set on the window.
 */
#include "dsp/ui/effects/ValueRows.h"
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zv {

void LayOutValueRows(QDialog* w, const char* intro, std::initializer_list<ValueRow> rows, QLayout* buttons) {
    auto* grid = new QGridLayout;
    int r = 0;
    for (const ValueRow& row : rows) {
        row.Box->setMaximumWidth(80);
        grid->addWidget(new QLabel(QString::fromUtf8(row.Label)), r, 0);
        grid->addWidget(row.Box, r, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(row.Range)), r, 2);
        auto* about = new QLabel(QString::fromUtf8(row.About));
        about->setWordWrap(true);
        // A fixed width gives the wrapped text its whole height in the row.
        about->setFixedWidth(300);
        grid->addWidget(about, r, 3);
        ++r;
    }
    grid->setColumnStretch(3, 1);
    // This box becomes w's layout, so w must not have a layout yet. A null intro adds no line.
    auto* box = new QVBoxLayout(w);
    if (intro) {
        box->addWidget(new QLabel(QString::fromUtf8(intro)));
    }
    box->addLayout(grid);
    box->addLayout(buttons);
}

} // namespace zv
