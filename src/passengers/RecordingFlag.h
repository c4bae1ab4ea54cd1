#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The list's recording column: whether a passenger's order number has its recording in the group's folder.
namespace RecordingFlag {

inline const QString Present = QStringLiteral("有");
inline const QString Absent = QStringLiteral("无");

// Tests order numbers against one folder. The list asks once per booked passenger, so the folder is encoded once
// and each order number is taken as UTF-8, as the database hands it over.
class Probe {
public:
    explicit Probe(const QString& folder);
    // True when orderId is not empty and folder + orderId + ".wav" exists; one existence test, none without an
    // order number or for a name that cannot be a recording.
    bool exists(QByteArrayView orderIdUtf8);

private:
    QByteArray m_path; // the folder, then the name of the file last asked for
    qsizetype m_folderSize;
};

bool exists(const QString& folder, const QString& orderId);
// Present or Absent.
QString text(const QString& folder, const QString& orderId);

} // namespace RecordingFlag
