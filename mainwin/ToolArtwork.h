#pragma once
// The program's own tool-button artwork, drawn at any size: every picture is
// opaque, background included, on one light face with a coloured glyph.
#include <QImage>
#include <string>

namespace zv::ToolArtwork {

// The picture of a button by its command name; an unknown name gets a plain face.
QImage ButtonPicture(const std::string& name, int w, int h);
// The alternative pictures: "Play Pause", "Play Continue", "Play Loop Off",
// "Play Loop On", "Play Gear5", "Play Gear1", "Play Gear2", "Play Gear3",
// "Play Gear70", "Play Gear80", "Play Gear90", "Play Gear100", "Play Gear110".
QImage SwitchPicture(const std::string& name, int w, int h);
// The strip before a group: unfolded points left (fold), folded points right.
QImage FoldStrip(bool unfolded, int w, int h);
// The play-speed scales: 0 the thin centre line, 1 forward, 2 reverse.
QImage TempoScale(int index, int w, int h);
QImage TempoPointer(int w, int h);
// The small square button that freezes the play position display.
QImage PauseDisplayPicture(int size);

} // namespace zv::ToolArtwork
