/*
 * Puts one rule, coerced(), behind typing, leaving the field and loading a stored number. validate
 * compares the text with its coerced form, and fixup and coerce replace it by that form.
 */
#include "groups/StationSpinEdit.h"

#include <QLineEdit>

StationSpinEdit::StationSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(Lowest, Highest);
    setValue(Lowest);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Out-of-range numbers may be typed in full; the range applies when the field is left.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

int StationSpinEdit::coerced(const QString& text) {
    // Examples: "+7" gives 7, "99" gives 50, and "", "-3" and "3+4" all give 1.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return Lowest;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Lowest;
        // Past the range the exact size no longer matters; stop before it could overflow.
        magnitude = std::min<qint64>(magnitude * 10 + (c.unicode() - '0'), 1000);
    }
    if (negative)
        return Lowest;
    return int(std::clamp<qint64>(magnitude, Lowest, Highest));
}

void StationSpinEdit::coerce() { setValue(coerced(lineEdit()->text())); }

// coerced takes a space as unreadable, so an untrimmed " 12" would become 1.
void StationSpinEdit::setStationText(const QString& text) { setValue(coerced(text.trimmed())); }

QValidator::State StationSpinEdit::validate(QString& input, int&) const {
    for (const QChar c : input) {
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('+') && c != QLatin1Char('-'))
            return QValidator::Invalid;
    }
    // "60" and "07" differ from their coerced "50" and "7", so they are Intermediate: typing may
    // go on, and fixup settles them.
    return input == QString::number(coerced(input)) ? QValidator::Acceptable : QValidator::Intermediate;
}

void StationSpinEdit::fixup(QString& input) const { input = QString::number(coerced(input)); }
