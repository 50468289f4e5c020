/*
 * Edits the ID3 version 1 tag kept in the current file's record. EditID3V1Tags builds the window,
 * and ShowID3V1Tags copies the record's tag into the controls. After the modal run, SetID3V1Tags
 * copies the controls back into the record, and only when OK was clicked. The genre combo is
 * filled in table order, so the constructor keeps two maps between a combo position and the tag's
 * genre number.
 */
#include "formats/ui/ID3Frm.h"
#include "formats/ID3Module.h"
#include "platform/qt/Named.h"
#include "storage/FileRecords.h"
#include "platform/qt/QtText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv {

namespace {
// Makes a line edit with its object name and the most characters it takes: 30 for the text fields,
// 4 for the year and 3 for the track.
QLineEdit* TextBox(const char* name, int maxLength) {
    auto* t = new QLineEdit;
    t->setObjectName(name);
    t->setMaxLength(maxLength);
    return t;
}
std::string S(const QLineEdit* t) { return t->text().toStdString(); }

} // namespace

ID3Frm::ID3Frm(QWidget* parent) : EntryForm(parent) {
    setObjectName("ID3Frm");
    setWindowTitle("ID3 Tags (File Properties):");

    UseId3V1Chk = Named<QCheckBox>("UseId3V1Chk", "Use Id3V1Tags");
    TitleTxt = TextBox("TitleTxt", 30);
    ArtistTxt = TextBox("ArtistTxt", 30);
    AlbumTxt = TextBox("AlbumTxt", 30);
    CommentTxt = TextBox("CommentTxt", 30);
    YearTxt = TextBox("YearTxt", 4);
    TrackTxt = TextBox("TrackTxt", 3);
    GenreCmb = Named<QComboBox>("GenreCmb");
    MakeButtons("Ok", "Cancel", nullptr);

    // The list position is the table index.
    const auto& table = ID3GenreTable();
    for (int i = 0; i < ID3GenreCount; ++i) {
        GenreNames[i] = table[i].Name;
        GenreNumbers[i] = table[i].Number;
    }
    // This inverse map goes from genre number to list position and is read by ShowID3V1Tags;
    // GenreNumbers maps the other way for SetID3V1Tags.
    for (int i = 0; i < ID3GenreCount; ++i) GenreListIndex[GenreNumbers[i]] = i;
    for (const std::string& n : GenreNames) GenreCmb->addItem(Q(n));
    // No genre is selected until a tag is shown; SetID3V1Tags stores genre 0 for an empty choice.
    GenreCmb->setCurrentIndex(-1);

    auto* grid = new QGridLayout;
    int row = 0;
    auto add = [&](const char* label, QWidget* w) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(w, row++, 1);
    };
    add("Title", TitleTxt);
    add("Artist", ArtistTxt);
    add("Album", AlbumTxt);
    add("Comment", CommentTxt);
    add("Year", YearTxt);
    add("Track #", TrackTxt);
    add("Genre", GenreCmb);
    auto* box = new QVBoxLayout(this);
    box->addWidget(UseId3V1Chk);
    box->addLayout(grid);
    box->addLayout(ButtonRow());

    // clicked fires only on a user click, not on setChecked, so ShowID3V1Tags calls
    // UseId3V1Chk_Click itself to bring the fields' enabled state in line.
    connect(UseId3V1Chk, &QCheckBox::clicked, this, &ID3Frm::UseId3V1Chk_Click);
}

void ID3Frm::UseId3V1Chk_Click() {
    bool on = UseId3V1Chk->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{TitleTxt, ArtistTxt, AlbumTxt, YearTxt, CommentTxt, GenreCmb,
                                                      TrackTxt})
        w->setEnabled(on);
}

void ID3Frm::ShowID3V1Tags() {
    FileRecord* rec = CurrentRecord();
    if (!rec) return;
    UseId3V1Chk->setChecked(rec->ID3TagSet);
    UseId3V1Chk_Click();
    if (!rec->ID3TagSet) {
        for (QLineEdit* t : {TitleTxt, ArtistTxt, AlbumTxt, YearTxt, CommentTxt, TrackTxt}) t->clear();
        GenreCmb->setCurrentIndex(-1);
        return;
    }
    const ID3V1Tag& tag = rec->ID3Tag;
    TitleTxt->setText(Q(ID3ShownText(tag.Title)));
    ArtistTxt->setText(Q(ID3ShownText(tag.Artist)));
    AlbumTxt->setText(Q(ID3ShownText(tag.Album)));
    YearTxt->setText(Q(ID3ShownText(tag.Year)));
    CommentTxt->setText(Q(ID3ShownText(tag.Comment)));
    // A genre byte at or past ID3GenreCount has no list entry and leaves the combo empty.
    GenreCmb->setCurrentIndex(tag.Genre < ID3GenreCount ? GenreListIndex[tag.Genre] : -1);
    TrackTxt->setText(Q(ID3TrackText(tag.Track)));
}

void ID3Frm::SetID3V1Tags() {
    FileRecord* rec = CurrentRecord();
    if (!rec) return;
    rec->ID3TagSet = UseId3V1Chk->isChecked();
    if (!rec->ID3TagSet) return;   // the stored fields stay for a later use
    ID3V1Tag& tag = rec->ID3Tag;
    tag.Title = ID3FixedText(S(TitleTxt), 30);
    tag.Artist = ID3FixedText(S(ArtistTxt), 30);
    tag.Album = ID3FixedText(S(AlbumTxt), 30);
    tag.Year = ID3FixedText(S(YearTxt), 4);
    // The comment goes in with 28 where the other text fields take 30, because in ID3v1.1 the last
    // two comment bytes carry the track number.
    tag.Comment = ID3FixedText(S(CommentTxt), 28);
    int pos = GenreCmb->currentIndex();
    // Position -1, meaning no genre chosen, stores genre 0.
    tag.Genre = static_cast<uint8_t>(pos < 0 ? 0 : GenreNumbers[pos]);
    tag.Track = ID3TrackFromText(S(TrackTxt));
}

void EditID3V1Tags() {
    if (!CurrentRecord()) return;
    ID3Frm f;
    f.ShowID3V1Tags();
    f.ShowModal();
    // Cancel or the close box leaves the record as it was.
    if (f.OkClicked) f.SetID3V1Tags();
}

} // namespace zv
