#include "platform/qt/RichTextBox.h"
#include "platform/qt/FontMap.h"
#include "platform/qt/WinColor.h"
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace zv {

namespace {

// The document's own font name travels with the text the view shows.
constexpr int FontNameProperty = QTextFormat::UserProperty + 1;

QTextCharFormat ViewFormat(const RichFormat& f) {
    QTextCharFormat q;
    q.setFontWeight(f.Bold ? QFont::Bold : QFont::Normal);
    q.setFontPointSize(f.HalfPoints / 2.0);
    q.setFontFamilies({QString::fromStdString(MapFontName(f.Font))});
    q.setProperty(FontNameProperty, QString::fromStdString(f.Font));
    // A colour whose low 24 bits are zero, plain black included, sets no foreground, so the box's
    // own text colour shows through.
    if ((f.Color & 0xFFFFFF) != 0) q.setForeground(WinColorToQColor(f.Color));
    return q;
}

// Anything missing from the view format keeps RichFormat's default. For example, 10.5 pt gives 21
// half-points, while 0.4 pt rounds to 1 and is raised to the least value of 2.
RichFormat DocFormat(const QTextCharFormat& q) {
    RichFormat f;
    f.Bold = q.fontWeight() >= QFont::DemiBold;
    if (q.hasProperty(QTextFormat::FontPointSize)) f.HalfPoints = std::max(2, qRound(q.fontPointSize() * 2));
    const QString name = q.property(FontNameProperty).toString();
    if (!name.isEmpty()) f.Font = name.toStdString();
    if (q.foreground().style() != Qt::NoBrush) f.Color = QColorToWinColor(q.foreground().color());
    return f;
}

// Converts through UCS-4, so a character outside the BMP counts as one element rather than a
// surrogate pair.
std::u32string ToChars(const QString& s) {
    std::u32string out;
    for (char32_t c : s.toUcs4()) out += c;
    return out;
}

} // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
    // Pasted rich text arrives as plain text and takes the format at the cursor.
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (Showing) return;
        TakeFromView();
        emit Edited();
    });
    ShowDoc();
}

void RichTextBox::ShowDoc() {
    Showing = true;
    document()->clear();
    QTextCursor c(document());
    c.beginEditBlock();
    const std::vector<RichRun> runs = Model.Runs();
    c.setCharFormat(ViewFormat(runs.empty() ? RichTextDoc::DefaultFormat() : runs.front().Format));
    for (const RichRun& r : runs) {
        std::u32string t;
        // QTextDocument turns '\n' into a block break, so a dropped CR leaves one break for each
        // CR LF.
        for (size_t i = 0; i < r.Text.size(); ++i)
            if (r.Text[i] != U'\r') t += r.Text[i];   // a block break stands for CR LF
        c.insertText(QString::fromUcs4(t.data(), static_cast<qsizetype>(t.size())), ViewFormat(r.Format));
    }
    c.endEditBlock();
    document()->setModified(false);
    Showing = false;
}

void RichTextBox::SetRtf(const std::string& rtf) {
    Model.SetRtf(rtf);
    ShowDoc();
}

void RichTextBox::ShowPosition(int32_t pos) {
    // The view counts a line break once.
    const std::u32string chars = Utf8ToChars(Model.Text());
    // The model counts CR LF as two positions and the view counts one. For "ab\r\ncd", pos 5 ('d')
    // has one '\n' before it, so the view position is 4.
    const auto end = chars.begin() + std::clamp(pos, 0, Model.Length());
    const auto breaks = static_cast<int32_t>(std::count(chars.begin(), end, U'\n'));
    QTextCursor c(document());
    // The upper clamp is characterCount() - 1 because the document's closing paragraph separator
    // can't hold the caret.
    c.setPosition(std::clamp(pos - breaks, 0, document()->characterCount() - 1));
    setTextCursor(c);
    ensureCursorVisible();
}

void RichTextBox::TakeFromView() {
    std::vector<RichRun> runs;
    RichFormat last = RichTextDoc::DefaultFormat();
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        // A line break has the format of the text it ends.
        if (b != document()->begin()) runs.push_back({U"\r\n", last});
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            last = DocFormat(f.charFormat());
            runs.push_back({ToChars(f.text()), last});
        }
    }
    Model.SetRuns(runs);
}

} // namespace zv
