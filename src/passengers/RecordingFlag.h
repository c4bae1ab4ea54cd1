#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <optional>

// The list's recording column: whether a passenger's order number has its recording in the group's folder, or in the
// group's folder in the office share (RecordingPaths::sharedGroupFolder) where another seat filed it.
namespace RecordingFlag {

inline const QString Present = QStringLiteral("有");
inline const QString Absent = QStringLiteral("无");
// A recording that stopped before its call ended (a full disk): the marker "<file>.不完整" lies beside it.
inline const QString Incomplete = QStringLiteral("不全");

// Tests order numbers against one folder. The list asks once per booked passenger, so the folder is encoded once
// and each order number is taken as UTF-8, as the database hands it over.
class Probe {
public:
    explicit Probe(const QString& folder, const QString& sharedFolder = {});
    // True when orderId is not empty and folder + orderId + ".wav" exists; one existence test, none without an
    // order number or for a name that cannot be a recording.
    bool exists(QByteArrayView orderIdUtf8);
    // After exists() answered true: the recording found is marked incomplete.
    bool incomplete() const { return m_incomplete; }

private:
    bool inShare(QByteArrayView fileName);

    QByteArray m_path; // the folder, then the name of the file last asked for
    qsizetype m_folderSize;
    QString m_shared;
    bool m_incomplete = false;
    // The share's file names, read once at the first order number not found locally: one listing of a network
    // folder costs less than a lookup there per passenger.
    std::optional<QSet<QByteArray>> m_sharedNames;
};

bool exists(const QString& folder, const QString& orderId, const QString& sharedFolder = {});
// Present, Incomplete or Absent.
QString text(const QString& folder, const QString& orderId, const QString& sharedFolder = {});

} // namespace RecordingFlag
