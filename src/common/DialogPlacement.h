#pragma once
#include <QWidget>

// Each time the dialog is shown it is centred over its owner's window (kept on the owner's screen). Qt's own placement
// guesses the window manager's frame and, over a maximised main window, puts dialogs about 40 pixels too high.
void centreOverOwner(QWidget* dialog);

// From now on every dialog of the program is centred over its owner's window each time it is shown.
void centreDialogsOverOwners();
