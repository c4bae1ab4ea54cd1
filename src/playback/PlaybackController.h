#pragma once
#include "playback/MediaPlayer.h"

#include <QObject>
#include <QTimer>

#include <memory>

class DebugMemo;
class PassengerPanel;
class SelectedGroup;

// Plays the recordings of the ticked passengers one after another, top to bottom, unticking each row when its file
// has ended. The image index of "_PlaySound" is the playback state: 16 idle, 15 playing.
class PlaybackController : public QObject {
    Q_OBJECT
public:
    static constexpr int IdleImage = 16;
    static constexpr int PlayingImage = 15;

    PlaybackController(PassengerPanel& passengers, SelectedGroup& group, DebugMemo& debug,
                       std::unique_ptr<MediaPlayer> player, QObject* parent = nullptr);
    ~PlaybackController() override;

    void PlaySoundClick();
    // Position of the first ticked row from the top, which is then selected; -1 when no row is ticked.
    int GetCheckItemIndex();
    // Starts the file when idle; stops and closes the player when playing.
    void PlaySingle(const QString& path);
    void MediaPlayerNotify();
    void TimerPlayTimer();
    // The device gave up on the file after it had been started.
    void MediaPlayerFailed(const QString& text);

    int imageIndex() const { return m_imageIndex; }
    MediaPlayer& player() { return *m_player; }
    QTimer& timerPlay() { return m_timerPlay; }

    static QString notFoundText();
    // Said when playback starts on a system with no sound output.
    static QString noOutputText();

private:
    void setButton(int imageIndex, const QString& caption);
    // The recording of a row, in the group's folder or the office share; empty when the row has no order number or its
    // file is gone.
    QString recordingOf(int row) const;
    void remember(int row);
    // Plays the row's recording (PlaySingle while idle starts it); false when the row has none.
    bool startRow(int row);
    void markNotFound(int row);

    PassengerPanel& m_passengers;
    SelectedGroup& m_group;
    DebugMemo& m_debug;
    std::unique_ptr<MediaPlayer> m_player;
    QTimer m_timerPlay;
    int m_imageIndex = IdleImage;
    // The list is reloaded behind our back (group change, search, edits): the row that played is found again by its
    // Uniqid rather than trusted by position.
    qint64 m_playingUniqid = -1;
};
