#pragma once
#include <QByteArrayView>
#include <QString>

class QKeyEvent;
class QWidget;

// The running executable's own version text, "a.b.c.d"; "0" without a version note.
QString GetVersionText();

// UTF-8 to text with every character kept: a leading byte-order mark stays U+FEFF, where QString::fromUtf8 drops it.
QString FromUtf8Exact(QByteArrayView bytes);

// True for a plain decimal number: digits with at most one inner point, and when there is a point at most one "0"
// before it. Blanks are not trimmed.
bool IsNumericText(const QString& t);

// Enter in a dialog field moves on as Tab would: returns true when the key was Enter and focus moved on
// (the caller then swallows the key).
bool EnterToTab(QWidget* field, const QKeyEvent* key);
