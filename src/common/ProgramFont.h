#pragma once
#include <QFont>

// The program's Chinese font, with a second one behind it for the characters outside the basic plane (CJK Extension
// B, as in 𠮷) that the first lacks: both come from Debian packages the program depends on.
QFont programFont();
