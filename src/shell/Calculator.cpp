/*
 * Settles which calculator to start: a setting that is not blank is returned as written, without a
 * check that it exists; otherwise the known names are looked up in order.
 */
#include "shell/Calculator.h"

#include "common/Settings.h"

#include <QStandardPaths>

namespace Calculator {

QStringList knownPrograms() {
    // The order is the preference, as program() stops at the first name found.
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QString program() {
    const QString chosen = Settings().value(QStringLiteral("Tools/Calculator")).trimmed();
    if (!chosen.isEmpty()) return chosen;
    for (const QString& name : knownPrograms()) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    return {};
}

} // namespace Calculator
