#pragma once
// "ID3 Tags (File Properties):": edits the ID3 version 1 tag kept in the
// current file's record. Editing does not mark the document changed; the tag
// reaches the file on the next save as MP3.
#include "platform/qt/EntryForm.h"
#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zv {

class ID3Frm : public EntryForm {
    Q_OBJECT
public:
    explicit ID3Frm(QWidget* parent = nullptr);

    QCheckBox* UseId3V1Chk = nullptr;
    QLineEdit* TitleTxt = nullptr;
    QLineEdit* ArtistTxt = nullptr;
    QLineEdit* AlbumTxt = nullptr;
    QLineEdit* YearTxt = nullptr;
    QLineEdit* CommentTxt = nullptr;
    QLineEdit* TrackTxt = nullptr;
    QComboBox* GenreCmb = nullptr;
    // OkBtn, CancelBtn (EntryForm).

    // Fill the window from the current file's tag, and copy it back.
    void ShowID3V1Tags();
    void SetID3V1Tags();

    void UseId3V1Chk_Click();

private:
    std::array<std::string, 148> GenreNames;
    std::array<int, 148> GenreNumbers{};
    std::array<int, 148> GenreListIndex{};
};

// The File Properties step for the current file: fill, show modally, keep the
// edits when OK was clicked. The caller has checked that the file is an MP3.
void EditID3V1Tags();

} // namespace zv
