/*
 * Checks that text set through the clipboard seam reaches Qt's system clipboard and reads back
 * unchanged, and how an RTF copy is stored.
 */
#include "platform/qt/QtClipboard.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace zv;

TEST(QtClipboard, TextGoesThroughTheSeamToTheSystemClipboard) {
    InstallQtClipboard();
    const std::string text = "KvClip|2|44100|16|1|100|Gr\xc3\xbc\xc3\x9f";
    Clipboard().SetText(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
    EXPECT_EQ(Clipboard().GetText(), text);

    // Two texts go in: the RTF is stored under the text/rtf type, and the second is what a plain
    // text read returns.
    SetClipboardRtf("{\\rtf1 \\b R1\\b0}", "R1");
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->data("text/rtf").toStdString(), "{\\rtf1 \\b R1\\b0}");
    EXPECT_EQ(Clipboard().GetText(), "R1");
    SetClipboard(nullptr);
}
