#pragma once
#include "playback/MediaPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

// The media player over Qt Multimedia. Decoding errors arrive after open() has returned (the pipeline loads in the
// background); they are passed on through failed(). Audio device and volume are left to the platform.
class QtMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit QtMediaPlayer(QObject* parent = nullptr);

    void open() override;
    void play() override;
    void stop() override;
    void close() override;
    int mode() const override;
    bool hasOutput() const override;

private:
    void statusChanged(QMediaPlayer::MediaStatus status);
    void errorOccurred(QMediaPlayer::Error error, const QString& text);

    QMediaPlayer m_player;
    QAudioOutput m_output;
    bool m_failed = false; // the open file has been reported as failed once
};
