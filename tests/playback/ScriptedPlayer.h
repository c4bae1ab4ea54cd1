#pragma once
#include "playback/MediaPlayer.h"

#include <QStringList>

// A media device the test drives by hand: records each command, refuses a file on request, and "plays to the end"
// when finish() is called.
class ScriptedPlayer : public MediaPlayer {
    Q_OBJECT
public:
    QStringList log;
    QString refuseWith; // open() throws this text when not empty
    int currentMode = NotReady;
    bool output = true; // the system has a sound output

    void open() override {
        log.append(QStringLiteral("open ") + fileName());
        if (!refuseWith.isEmpty()) throw PlayerError(refuseWith);
        currentMode = Stopped;
    }
    void play() override {
        log.append(QStringLiteral("play"));
        currentMode = Playing;
    }
    void stop() override {
        log.append(QStringLiteral("stop"));
        currentMode = Stopped;
    }
    void close() override {
        log.append(QStringLiteral("close"));
        currentMode = NotReady;
    }
    int mode() const override { return currentMode; }
    bool hasOutput() const override { return output; }

    // The file has played to its end.
    void finish() {
        currentMode = Stopped;
        if (notifyEnabled()) emit notify();
    }
    // A notification arrives while the device is in the given mode.
    void notifyIn(int m) {
        currentMode = m;
        emit notify();
    }
};
