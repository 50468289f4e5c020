#pragma once
// A control made with its object name, the name tests and the command table
// find it by: Named<QPushButton>("OkBtn", "OK").
#include <QString>
#include <utility>

namespace zv {

template <class W, class... Args>
W* Named(const char* name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

} // namespace zv
