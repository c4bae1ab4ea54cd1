#pragma once
#include <QString>

// The list's recording column: whether a passenger's order number has its recording in the group's folder.
namespace RecordingFlag {

inline const QString Present = QStringLiteral("有");
inline const QString Absent = QStringLiteral("无");

// True when orderId is not empty and folder + orderId + ".wav" exists; one existence test, none without an order
// number or for a name that cannot be a recording.
bool exists(const QString& folder, const QString& orderId);
// Present or Absent.
QString text(const QString& folder, const QString& orderId);

} // namespace RecordingFlag
