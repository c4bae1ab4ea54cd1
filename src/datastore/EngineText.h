#pragma once
#include <QString>

// The engine speaks English; the operator is told in the program's own words what went wrong. Texts the engine does
// not know (a trigger's own Chinese message, the program's own refusals) pass unchanged.
namespace EngineText {

QString chinese(const QString& engineText);
// "第 <line> 行: <chinese(engineText)>", line counted in the file from 1 (the header is line 1).
QString atLine(int fileLine, const QString& engineText);

} // namespace EngineText
