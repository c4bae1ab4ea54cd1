#pragma once
#include <QIcon>
#include <QPixmap>

// The program's pictures, drawn at run time so the program needs no image files.
namespace Icons {
QIcon status(int status); // 0 unprocessed, 1 suspended, 2 booked
QIcon recordingHeader();
QIcon tool(const QString& glyph, const QColor& colour); // a small round tool-button picture with a glyph
QPixmap keypad(const QString& key, bool hot);           // 48 x 48 keypad picture
QPixmap splash();                                        // 467 x 307 splash picture
QPixmap about();                                         // 469 x 309 about picture
QIcon program();                                         // the program's own icon, in the sizes desktops ask for
} // namespace Icons
