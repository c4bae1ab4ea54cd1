#pragma once
#include <QByteArray>
#include <QString>

#include <vector>

// What the benchmarks work on: a big group in the database, its recordings, and a big import file.
namespace BenchData {

struct Passenger {
    QByteArray seq, name, cardId;
};

// The i-th generated passenger (the same for the database group and the import file).
Passenger passenger(int i);

// Stores count passengers in the group: half of them with order numbers, half of those with a recording file in
// recordFolder. Status cycles through 0, 1, 2.
void fillGroup(qint64 groupId, int count, const QString& recordFolder);

// Writes an import file of count passengers after a header line, GBK, CR LF.
void writeImportFile(const QString& path, int count);

// The same rows as the import file, already split, for the raw insert floor.
std::vector<Passenger> importRows(int count);

} // namespace BenchData
