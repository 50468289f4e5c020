// The rich-text document: positions count a line break as two characters,
// inserted text takes the bold given to the selection, and RTF goes out and
// back with its formatting; RTF from other writers gives its text.
#include "platform/RichText.h"
#include "tests/support/MarkedText.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>

using namespace zv;
using zvtest::Marked;

TEST(RichText, PositionsCountLineBreaksTwiceAndInsertsTakeTheSelectionsBold) {
    RichTextDoc d;
    d.SetText("ab\ncd\rÉf");
    EXPECT_EQ(d.Text(), "ab\r\ncd\r\nÉf");
    EXPECT_EQ(d.Length(), 10);
    d.Select(4, 2);
    EXPECT_EQ(d.SelText(), "cd");
    d.Select(3, 0);   // inside a CR LF: before it
    EXPECT_EQ(d.SelStart(), 2);
    d.Select(4, 0);
    d.SetSelBold(true);
    d.SetSelText("X\r\n");
    EXPECT_EQ(d.SelStart(), 7);
    d.SetSelBold(false);
    d.SetSelText("y");
    EXPECT_EQ(Marked(d), "ab\r\n*X\r\n*ycd\r\nÉf");
    EXPECT_EQ(d.Find("éF"), 12);
    EXPECT_EQ(d.Find("CD"), 8);
    EXPECT_EQ(d.Find("zz"), -1);
    d.Select(100, 5);
    EXPECT_EQ(d.SelStart(), d.Length());
    EXPECT_EQ(d.SelLength(), 0);
}

TEST(RichText, RtfRoundTripKeepsTextBoldColourSizeAndFont) {
    RichTextDoc d;
    d.SetText("plain {braces} \\ back\r\n");
    d.Select(d.Length(), 0);
    d.SetSelBold(true);
    d.SetSelText("bold é € 中 😀\r\n");
    d.SetSelBold(false);
    d.SetSelText("\tend");
    std::vector<RichRun> runs = d.Runs();
    runs.push_back({U" red", {false, 0x0000FF, 28, "Courier New"}});
    d.SetRuns(runs);

    RichTextDoc back;
    back.SetRtf(d.Rtf());
    EXPECT_EQ(back.Text(), d.Text());
    ASSERT_EQ(back.Runs().size(), d.Runs().size());
    for (size_t i = 0; i < d.Runs().size(); ++i) {
        EXPECT_EQ(back.Runs()[i].Text, d.Runs()[i].Text) << i;
        EXPECT_EQ(back.Runs()[i].Format, d.Runs()[i].Format) << i;
    }
    // A selection's RTF is a document of its own.
    back.Select(0, 5);
    RichTextDoc part;
    part.SetRtf(back.SelRtf());
    EXPECT_EQ(part.Text(), "plain");
}

// RTF as other programs write it: tables, styles, an info block, \u with its
// stand-in, \'hh, an ignorable destination, a picture, and a last \par that is
// no text.
TEST(RichText, ReadsTheTextAndBoldOfOtherWritersRtf) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss{\\*\\panose 0} Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}{\\info{\\author Someone}}"
        "{\\*\\generator Writer;}\\pard\\plain\\f1\\fs24 Caf\\'e9 \\u8364\\'80 {\\b bold}\\b0  and "
        "{\\cf1 red}\\par{\\pict\\wmetafile8 0102}second\\line third\\par}";
    RichTextDoc d;
    d.SetRtf(rtf);
    EXPECT_EQ(d.Text(), "Café € bold and red\r\nsecond\r\nthird");
    EXPECT_EQ(Marked(d).rfind("Café € *bold* and ", 0), 0u) << Marked(d);
    for (const RichRun& r : d.Runs()) {
        if (CharsToUtf8(r.Text) == "red") { EXPECT_EQ(r.Format.Color, 0x0000FF); }
    }
    EXPECT_EQ(d.Runs()[0].Format.Font, "Arial");

    // Not RTF at all: taken as text.
    d.SetRtf("just text\nline");
    EXPECT_EQ(d.Text(), "just text\r\nline");
    // Damaged RTF ends without harm.
    for (const char* bad : {"{\\rtf1 {{{{ unclosed \\b", "{\\rtf1 \\u-99999999999? \\'zz \\bin999999 x}", "{\\rtf}}}}}"}) {
        d.SetRtf(bad);
        (void)d.Text();
    }
}

TEST(RichText, FilesAreWrittenWholeAndReadBack) {
    const std::string folder = zvtest::FreshFolder("richtext");
    RichTextDoc d;
    d.SetText("one\r\ntwo");
    d.Select(0, 3);
    d.SetSelBold(true);
    ASSERT_TRUE(d.SaveFile(folder + "/a.rtf", true));
    ASSERT_TRUE(d.SaveFile(folder + "/a.txt", false));
    EXPECT_EQ(zvtest::ReadBytes(folder + "/a.txt"), "one\r\ntwo");
    RichTextDoc r;
    ASSERT_TRUE(r.LoadFile(folder + "/a.rtf", true));
    EXPECT_EQ(Marked(r), "*one*\r\ntwo");
    // Text from the older platform: Windows-1252.
    zvtest::WriteBytes(folder + "/old.txt", "caf\xe9\n");
    ASSERT_TRUE(r.LoadFile(folder + "/old.txt", false));
    EXPECT_EQ(r.Text(), "café\r\n");
    int err = 0;
    EXPECT_FALSE(r.LoadFile(folder + "/missing.rtf", true, &err));
    EXPECT_NE(err, 0);
    EXPECT_EQ(r.Text(), "café\r\n");
}
