/*
 * Sets up what a playback test needs: a recordings folder on disk, a passenger panel and a
 * playback controller around the player the test hands in. The controller takes over the player
 * while a raw pointer stays behind, so a test can watch the device and the list side by side.
 * Usually a test fills the model with row(), puts files in place with addRecording() and then
 * clicks play.
 */
#pragma once
#include "common/DebugMemo.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerPanel.h"
#include "passengers/ProcessPanel.h"
#include "playback/MediaPlayer.h"
#include "playback/PlaybackController.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

// The group whose recordings are played: its folder lives in the test's program folder.
class RecordingGroup : public SelectedGroup {
public:
    // mkpath() also creates missing parent folders, so addRecording() can open its file at once.
    explicit RecordingGroup(const QString& folder) : m_folder(folder) { QDir().mkpath(folder); }
    QString value() const override { return QStringLiteral("1"); }
    QString name() const override { return QStringLiteral("测试团"); }
    int index() const override { return 0; }
    QString trainNumber() const override { return {}; }
    QString date() const override { return {}; }
    QString fromStation() const override { return {}; }
    QString toStation() const override { return {}; }
    QString recordFolder() const override { return m_folder; }
    QString tempRecordFile() const override { return m_folder + QStringLiteral("RecordWav.~tmp"); }
    void blankTripFields() override {}

private:
    QString m_folder;
};

// A passenger list with a playback controller over the given player.
struct PlaybackFixture {
    // The group path ends in a slash because file names are appended to recordFolder() directly.
    explicit PlaybackFixture(std::unique_ptr<MediaPlayer> device)
        : group(folder.path() + QStringLiteral("RecordSave/测试团/")), progress(&window),
          passengers(group, progress, &window), debug(&window) {
        // Taken before the move below, which leaves device null.
        player = device.get();
        playback = std::make_unique<PlaybackController>(passengers, group, debug, std::move(device));
    }

    // A passenger row; orderId names its recording.
    static PassengerRow row(qint64 uniqid, const QString& orderId, bool ticked = true) {
        PassengerRow r;
        r.caption = QStringLiteral("已订票");
        r.sub[PassengerRow::Name] = QStringLiteral("乘客%1").arg(uniqid);
        r.sub[PassengerRow::OrderID] = orderId;
        r.sub[PassengerRow::Uniqid] = QString::number(uniqid);
        r.ticked = ticked;
        return r;
    }

    // The order number is inserted as it stands: "../E123" gives a file one level above the
    // folder.
    QString recordingPath(const QString& orderId) const { return group.recordFolder() + orderId + ".wav"; }
    // Puts a recording file for the order number in place.
    void addRecording(const QString& orderId, const QByteArray& bytes = QByteArray("RIFF")) {
        QFile f(recordingPath(orderId));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    // Members are built in this order and destroyed in reverse: folder must exist before group
    // takes its path, and playback goes first, while the panel, group and memo it was given still
    // live.
    TestFolder folder;
    QWidget window;
    RecordingGroup group;
    ProcessPanel progress;
    PassengerPanel passengers;
    DebugMemo debug;
    MediaPlayer* player = nullptr;
    std::unique_ptr<PlaybackController> playback;
};
