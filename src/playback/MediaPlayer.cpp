#include "playback/MediaPlayer.h"

MediaPlayer::MediaPlayer(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("_MediaPlayer"));
}

QString MediaPlayer::modeName(int mode) {
    // Exactly the names the diagnostic memo has always shown, mode 0 included.
    static const char* const names[] = {"pNotReady", "mpStopped", "mpPlaying", "mpRecording",
                                        "mpSeeking", "mpPaused",  "mpOpen"};
    if (mode < 0 || mode > 6) return {};
    return QString::fromLatin1(names[mode]);
}
