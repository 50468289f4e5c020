#pragma once
// A rich-text document of the subset the transcript windows use: paragraphs,
// bold, font, size and colour. Its plain text is UTF-8 in which every line
// break is CR LF, and positions count characters (code points) of that text
// from 0, so a line break counts two. A selection (start, length) works as the
// old rich text box's did: inserted text replaces it, takes the format the
// selection was given (or the one before it) and leaves the caret after it.
//
// RTF is read and written by our own code: a writer of the subset, and a
// reader that takes the subset from any RTF and skips what it does not know
// (tables of fonts and colours are read, pictures, styles and other
// destinations skipped). A text that is not RTF is taken as plain text.
// Like the old control, the document's last paragraph mark is not text: the
// writer ends with one \par more than the text holds, the reader drops it.
//
// The Qt view of a document is platform/qt/RichTextBox.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zv {

struct RichFormat {
    bool Bold = false;
    int32_t Color = 0;        // Windows colour value 0x00BBGGRR
    int32_t HalfPoints = 20;  // font size
    std::string Font = "Arial";
    bool operator==(const RichFormat&) const = default;
};

// A stretch of text in one format (the view draws the document from these).
struct RichRun {
    std::u32string Text;   // line breaks as "\r\n"
    RichFormat Format;
};

class RichTextDoc {
public:
    RichTextDoc();

    // ---- the plain text ----------------------------------------------------
    std::string Text() const;
    // Replaces everything; line breaks of any form become CR LF; the text takes
    // the default format. The selection goes to the start.
    void SetText(const std::string& text);
    int32_t Length() const { return static_cast<int32_t>(Chars.size()); }
    // Characters (code points) of a UTF-8 text: the unit of every position.
    static int32_t CharCount(const std::string& utf8);

    // ---- RTF ----------------------------------------------------------------
    std::string Rtf() const;
    void SetRtf(const std::string& rtf);

    // ---- the selection ---------------------------------------------------------
    // Kept inside the text; never inside a CR LF pair.
    void Select(int32_t start, int32_t length);
    int32_t SelStart() const { return SelFrom; }
    int32_t SelLength() const { return SelLen; }
    // Bold for the selected text and for text inserted into the selection.
    void SetSelBold(bool on);
    bool SelBold() const { return Caret.Bold; }
    // Replaces the selection by text (line breaks become CR LF); the caret
    // stands after it.
    void SetSelText(const std::string& text);
    std::string SelText() const;
    std::string SelRtf() const;

    // The first position of what, searched from 0 without case distinction; -1 when absent.
    int32_t Find(const std::string& what) const;

    // ---- files -------------------------------------------------------------------------
    // Reads a file as RTF or plain text (plain text as UTF-8, else Windows-1252).
    // False with errno in err when it cannot be read, EFBIG when it holds more
    // than maxBytes (when given); the document is unchanged then. The time it
    // takes grows with the file's size alone, whatever formats it uses.
    bool LoadFile(const std::string& path, bool asRtf, int* err = nullptr, int64_t maxBytes = -1);
    // Writes the document as RTF or as plain UTF-8 text, replacing the file
    // only when the write is complete. False with errno in err.
    bool SaveFile(const std::string& path, bool asRtf, int* err = nullptr) const;

    // ---- for the view ---------------------------------------------------------------
    std::vector<RichRun> Runs() const;
    // Replaces everything by runs (the view's text after the user typed).
    void SetRuns(const std::vector<RichRun>& runs);
    // The format new text gets when the document is empty or set as plain text.
    static RichFormat DefaultFormat();

private:
    uint16_t FormatIndex(const RichFormat& f);
    void ResetFormats();
    // The format at the caret before position pos (of the character before it,
    // else the first one, else the default).
    RichFormat FormatBefore(int32_t pos) const;
    std::string RtfOf(int32_t from, int32_t to) const;
    void Append(const std::u32string& text, const RichFormat& f);
    void NormaliseBreaks();

    std::u32string Chars;
    std::vector<uint16_t> Fmt;            // per character, into Formats
    std::vector<RichFormat> Formats;
    std::unordered_map<std::string, uint16_t> FormatIds;   // Formats' indices by their key
    int32_t SelFrom = 0;
    int32_t SelLen = 0;
    RichFormat Caret;                      // the format of text inserted next
};

// UTF-8 and code points, as the document counts them (bad bytes are read as Windows-1252).
std::u32string Utf8ToChars(const std::string& utf8);
std::string CharsToUtf8(const std::u32string& chars);

} // namespace zv
