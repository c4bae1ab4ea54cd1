/*
 * Drives a QMediaPlayer behind the MediaPlayer interface and turns its status and error signals
 * into notify() and failed(). open() must come before play(), and close() empties the source,
 * which both play() and errorOccurred() read as no file being open.
 */
#include "playback/QtMediaPlayer.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QUrl>

QtMediaPlayer::QtMediaPlayer(QObject* parent) : MediaPlayer(parent) {
    m_player.setAudioOutput(&m_output);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &QtMediaPlayer::statusChanged);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, &QtMediaPlayer::errorOccurred);
}

void QtMediaPlayer::open() {
    // What can be known at once is said at once, with the system's text; the rest comes through failed().
    QFile probe(fileName());
    if (!probe.open(QIODevice::ReadOnly)) throw PlayerError(probe.errorString());
    probe.close();
    // Cleared before setSource(), so that an error raised while the new source is being set is
    // still reported.
    m_failed = false;
    m_player.setSource(QUrl::fromLocalFile(fileName()));
}

void QtMediaPlayer::play() {
    if (m_player.source().isEmpty()) throw PlayerError(QStringLiteral("没有打开的文件。"));
    m_player.play();
}

void QtMediaPlayer::stop() {
    m_player.stop();
}

void QtMediaPlayer::close() {
    m_player.stop();
    m_player.setSource(QUrl());
}

// The playback state decides first; a stopped player is Stopped only with media loaded, otherwise
// NotReady. At the end of a file, StoppedState with EndOfMedia gives Stopped, the mode
// PlaybackController needs to see before it moves on.
int QtMediaPlayer::mode() const {
    switch (m_player.playbackState()) {
    case QMediaPlayer::PlayingState:
        return Playing;
    case QMediaPlayer::PausedState:
        return Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    switch (m_player.mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::EndOfMedia:
        return Stopped;
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return NotReady;
}

bool QtMediaPlayer::hasOutput() const {
    return !QMediaDevices::defaultAudioOutput().isNull();
}

void QtMediaPlayer::statusChanged(QMediaPlayer::MediaStatus status) {
    // The status signal is delivered through the event loop, so the notification is on the GUI thread.
    if (status == QMediaPlayer::EndOfMedia && notifyEnabled()) emit notify();
}

void QtMediaPlayer::errorOccurred(QMediaPlayer::Error error, const QString& text) {
    // One report per open(): further errors for the same file are dropped, as are late ones after
    // close().
    if (error == QMediaPlayer::NoError || m_failed || m_player.source().isEmpty()) return;
    m_failed = true;
    emit failed(text.isEmpty() ? QStringLiteral("无法播放文件 %1").arg(fileName()) : text);
}
