/*
 * Small helpers without shared state for version text, exact UTF-8 decoding, numeric checks and
 * Enter-key handling in dialogs.
 */
#include "common/TextHelpers.h"

#include "common/VersionNote.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

QString GetVersionText() { return VersionNote::readFromFile(QCoreApplication::applicationFilePath()); }

QString FromUtf8Exact(QByteArrayView bytes) {
    QString s = QString::fromUtf8(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        s.prepend(QChar(0xFEFF));
    return s;
}

bool IsNumericText(const QString& t) {
    if (t.isEmpty())
        return false;
    int points = 0;
    for (const QChar c : t) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    if (points > 1 || t.startsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char('.')))
        return false;
    // Zeros are counted anywhere before the point: "0.5" and "10.5" pass, "00.5" and "100.5" do
    // not.
    if (points == 1)
        return t.left(t.indexOf(QLatin1Char('.'))).count(QLatin1Char('0')) <= 1;
    return true;
}

bool EnterToTab(QWidget* field, const QKeyEvent* key) {
    if (!key || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return false;
    QWidget* window = field ? field->window() : nullptr;
    if (!window)
        return false;
    QKeyEvent* tab = new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // The event queue takes ownership of the event, so it must be on the heap and not be deleted
    // here. Tab is delivered later, after the current key has been handled.
    QCoreApplication::postEvent(field, tab);
    return true;
}
