#pragma once
#include <QWidget>

// Keys in the program's dialogs as operators use them: Enter (or the keypad's Enter) on a focused push or tool button
// presses that button. The dialogs' buttons are never default buttons, so Enter in a field does not save behind the
// operator's back; Esc stays the dialog's own (it rejects, which each dialog routes to its cancel button).
void enterPressesFocusedButton(QWidget* dialog);
