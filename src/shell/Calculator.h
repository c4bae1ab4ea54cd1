#pragma once
#include <QString>
#include <QStringList>

// The calculator the tools menu starts: the setting Tools/Calculator in Trelwick.ini, or else the first of the
// known desktop calculators found on PATH; empty when there is none.
namespace Calculator {

QStringList knownPrograms();
QString program();

} // namespace Calculator
