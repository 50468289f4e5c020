/*
 * Puts the system clipboard behind IClipboard by reading and writing text on the application
 * clipboard, and places RTF beside a plain-text copy.
 */
#include "platform/qt/QtClipboard.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace zv {

std::string QtClipboard::GetText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

void QtClipboard::SetText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void InstallQtClipboard() {
    // Static, so the pointer handed to SetClipboard stays valid for the whole program.
    static QtClipboard clipboard;
    SetClipboard(&clipboard);
}

void SetClipboardRtf(const std::string& rtf, const std::string& plain) {
    // setMimeData takes ownership of this object.
    auto* data = new QMimeData;
    const QByteArray bytes = QByteArray::fromStdString(rtf);
    // Filed under both RTF types, so readers asking for either name find it.
    data->setData(QStringLiteral("text/rtf"), bytes);
    data->setData(QStringLiteral("application/rtf"), bytes);
    data->setText(QString::fromStdString(plain));
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace zv
