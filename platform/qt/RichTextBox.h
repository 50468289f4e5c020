#pragma once
// The view of a rich-text document (platform/RichText.h): a Qt text box that
// shows the document and gives back what the user types. Code changes the
// document through Doc() and then calls ShowDoc; every change the user makes
// is in Doc() before Edited is signalled. Text in the automatic colour follows
// the colour scheme of the box.
#include "platform/RichText.h"
#include <QTextEdit>
#include <string>

namespace zv {

class RichTextBox : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);

    RichTextDoc& Doc() { return Model; }
    const RichTextDoc& Doc() const { return Model; }
    // Draws the document anew.
    void ShowDoc();
    // The document as RTF, and a new one from RTF (shown at once).
    std::string Rtf() const { return Model.Rtf(); }
    void SetRtf(const std::string& rtf);
    // Puts the caret (and the view) at a document position.
    void ShowPosition(int32_t pos);

signals:
    // The user changed the text (typing, pasting, cutting).
    void Edited();

private:
    void TakeFromView();
    RichTextDoc Model;
    bool Showing = false;
};

} // namespace zv
