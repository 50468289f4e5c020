/*
 * Tests how bar-separated filter text is split into descriptions and pattern lists, how an entry
 * becomes a Qt name filter, and which extension is added to a typed file name for the chosen
 * filter.
 */
#include "platform/qt/FileFilter.h"
#include <gtest/gtest.h>
#include <vector>

using namespace zv;

TEST(FileFilter, ParsesTheOldFilterText) {
    struct Case {
        std::string text;
        std::vector<FileFilterEntry> want;
    };
    // The text alternates description and pattern list. Patterns split on semicolons and are
    // trimmed, and empty ones are dropped. A trailing bar adds nothing, and a description left
    // without a list gets "*". Empty text gives no entries at all.
    const std::vector<Case> cases = {
        {"", {}},
        {"Wave files (*.Wav)|*.Wav|All files (*.*)|*.*",
         {{"Wave files (*.Wav)", {"*.Wav"}}, {"All files (*.*)", {"*.*"}}}},
        {"Audio files (Wav, Mp3, Au, Raw, Snd)|*.wav;*.Mp3;*.au;*.raw;*.snd;*.cda|Mp3 files (Mp3)|*.Mp3",
         {{"Audio files (Wav, Mp3, Au, Raw, Snd)", {"*.wav", "*.Mp3", "*.au", "*.raw", "*.snd", "*.cda"}},
          {"Mp3 files (Mp3)", {"*.Mp3"}}}},
        // Blanks around patterns, empty patterns, a trailing bar.
        {"Text| *.txt ; ;*.rtf |", {{"Text", {"*.txt", "*.rtf"}}}},
        // A description without a pattern lists everything.
        {"Anything", {{"Anything", {"*"}}}},
        {"A|*.a|B", {{"A", {"*.a"}}, {"B", {"*"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = ParseFileFilter(c.text);
        // The size is asserted first so the loop below never indexes past either vector.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Description, c.want[i].Description);
            EXPECT_EQ(got[i].Patterns, c.want[i].Patterns);
        }
    }
}

TEST(FileFilter, QtNameFilterMakesStarDotStarEveryFile) {
    // A glob "*.*" needs a dot in the name, so it is widened to "*" to really show every file; an
    // empty description is replaced by the patterns.
    EXPECT_EQ(QtNameFilter({"All files (*.*)", {"*.*"}}), "All files (*.*) (*)");
    EXPECT_EQ(QtNameFilter({"Audio", {"*.wav", "*.Mp3"}}), "Audio (*.wav *.Mp3)");
    EXPECT_EQ(QtNameFilter({"", {"*.kvbok"}}), "*.kvbok (*.kvbok)");
}

TEST(FileFilter, DefaultExtensionFollowsTheChosenFilter) {
    const FileFilterEntry audio{"Audio", {"*.wav", "*.Mp3"}};
    const FileFilterEntry mp3{"Mp3", {"*.Mp3"}};
    const FileFilterEntry all{"All", {"*.*"}};
    const FileFilterEntry odd{"Odd", {"*.w?v", "data*"}};
    const FileFilterEntry wave{"Wave files (*.Wav)", {"*.Wav"}};
    struct Case {
        std::string path, defExt;
        const FileFilterEntry* chosen;
        std::string want;
    };
    // The extension comes from the first pattern of the chosen filter when that pattern names a
    // concrete one: Audio gives "wav" and Mp3 gives "Mp3". Wildcards, as in "*.*" or "*.w?v", fall
    // back to the default. A filter matching the default ignoring case keeps the default's
    // spelling, and a default's leading dot is dropped. A typed extension or final dot wins, and
    // an empty path or an empty default adds nothing.
    const std::vector<Case> cases = {
        {"/d/song", "wav", &audio, "/d/song.wav"},
        {"/d/song", "wav", &mp3, "/d/song.Mp3"},
        {"/d/song", "wav", &all, "/d/song.wav"},
        {"/d/song", "wav", &odd, "/d/song.wav"},
        {"/d/song", "wav", &wave, "/d/song.wav"},     // same as the default: its spelling
        {"/d/notes", "KvBok", &all, "/d/notes.KvBok"},
        {"/d/song", "wav", nullptr, "/d/song.wav"},
        {"/d/song", ".mp3", nullptr, "/d/song.mp3"},
        {"/d/song.au", "wav", &mp3, "/d/song.au"},   // an extension typed is kept
        {"/d/my.song", "wav", &audio, "/d/my.song"},
        {"/d.x/song", "wav", &audio, "/d.x/song.wav"},  // a dot in the folder is not an extension
        {"/d/.profile", "wav", &audio, "/d/.profile.wav"},
        {"/d/song", "", &mp3, "/d/song"},            // no default extension: nothing added
        {"/d/song.", "wav", &audio, "/d/song"},      // a final dot asks for none
        {"", "wav", &audio, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyDefaultExtension(c.path, c.defExt, c.chosen), c.want) << c.path << " " << c.defExt;
    // Only the last path component counts, and a trailing dot is not an extension.
    EXPECT_TRUE(HasFileExtension("a/b.c"));
    EXPECT_FALSE(HasFileExtension("a.b/c"));
    EXPECT_FALSE(HasFileExtension("c."));
}
