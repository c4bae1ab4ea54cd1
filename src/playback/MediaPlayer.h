#pragma once
#include <QObject>
#include <QString>

#include <stdexcept>

// A failure of the media device, carrying the system's own text.
class PlayerError : public std::runtime_error {
public:
    explicit PlayerError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// The invisible media player "_MediaPlayer": one file at a time, open / play / stop / close, a mode, and a completion
// notification on the GUI thread. The playlist logic talks only to this, so tests can script the device.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    // The device modes in their fixed order 0..6.
    enum Mode { NotReady = 0, Stopped = 1, Playing = 2, Recording = 3, Seeking = 4, Paused = 5, Open = 6 };

    explicit MediaPlayer(QObject* parent = nullptr);

    // The name the diagnostic memo shows for a mode, "" for a value outside 0..6.
    static QString modeName(int mode);

    // When set, a file that has played to its end raises notify().
    void setNotify(bool on) { m_notify = on; }
    bool notifyEnabled() const { return m_notify; }
    void setFileName(const QString& path) { m_fileName = path; }
    QString fileName() const { return m_fileName; }

    // Opens fileName(); throws PlayerError when the device refuses it at once.
    virtual void open() = 0;
    // Starts playing and returns at once; throws PlayerError.
    virtual void play() = 0;
    virtual void stop() = 0;
    // Ends playback and releases the device.
    virtual void close() = 0;
    virtual int mode() const = 0;
    // False when the system has no sound output to play to (no speakers or headphones, no sound service): files
    // still play to their end, silently.
    virtual bool hasOutput() const { return true; }

    // The list position of the row whose recording plays or last played; -1 after the operator stopped.
    int Tag = 0;

signals:
    // A command's completion (a file played to its end), always delivered on the GUI thread.
    void notify();
    // The device gave up on the open file after the command had returned (a corrupt file, a decoder error).
    void failed(const QString& text);

private:
    bool m_notify = false;
    QString m_fileName;
};
