#pragma once
#include <QString>

// A tiny file system of its own, mounted over a folder for one test (a tmpfs; the tests run as root) and filled up
// to the last few kilobytes, so that writes there meet a full disk as an office's USB stick would. Unmounted when it
// goes. A test that cannot mount it fails: ok() is false and error() says why.
class TinyDisk {
public:
    // Mounts a tmpfs of sizeKb over folder (made when missing) and fills it to leave about freeKb free.
    TinyDisk(const QString& folder, int sizeKb = 256, int freeKb = 8);
    ~TinyDisk();
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool ok() const { return m_mounted && m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Fills what is left, to the last byte.
    void fill();
    // The folder's files other than the filler, sorted.
    QStringList files() const;

private:
    void fillLeaving(qint64 bytes);
    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};
