#pragma once
#include <QString>

// A passenger's ID number as the booking line hears it. Every reading of the stored text goes through read(), so the
// number keyed, the number checked and the number the batch picks are always the same characters.
namespace CardId {

// The stored text without the blanks an import or a hand edit may leave around it.
QString read(const QString& stored);
// The keys for the number: read(), the check character X (either case) on the star key. No "#" is added.
QString keys(const QString& stored);
// True when read() holds only digits and, as its last character only, an X (either case).
bool keyable(const QString& stored);
// Why the number would fail at the booking service, in the operator's words; empty when it passes (or is empty:
// there is nothing to check). The 18-character national number holds the date of birth (digits 7 to 14) and ends in a
// check character (ISO 7064 MOD 11-2).
QString problem(const QString& stored);

} // namespace CardId
