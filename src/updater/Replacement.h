#pragma once
#include <QByteArrayView>
#include <QString>

// A new program file on its way to the place of the installed one, without a moment when the program is missing or
// stands without its run bit. The bytes go, as they arrive, to a fresh temporary file of a unique name (O_EXCL: never
// an existing file, never what a link points to) in the folder of the file to replace; commit() cuts it to length,
// gives it the old file's permissions with the owner's run bit, flushes it to disk and renames it over the old file.
// When the program's path is a symbolic link, the file it names is replaced in its own folder and the link is kept.
// Until commit() succeeds the installed program is untouched; a replacement never committed removes its own
// temporary file and no other.
class Replacement {
public:
    explicit Replacement(const QString& target);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Creates the temporary file; false with the system's text in error when it cannot be made (or the program's
    // path does not end at a regular file).
    bool open(QString* error = nullptr);
    // Appends to the temporary file; false when the bytes could not all be written.
    bool write(const char* data, qint64 size);
    // Everything written so far, mapped read-only; valid until commit() or destruction. Empty when nothing was.
    QByteArrayView written();
    // Keeps the first size bytes and puts them in place of the old file.
    bool commit(qint64 size, QString* error = nullptr);

    // Removes the temporary files a run that was killed left beside the file to replace; call only while holding
    // the update lock, when no other run can be writing one.
    static void removeLeftovers(const QString& target);

    // The file that commit() replaces: the program's path, or the file its link finally names.
    QString destination() const { return m_destination; }
    QString temporaryPath() const { return m_tempPath; }

private:
    static QString destinationOf(const QString& target);
    void unmap();
    bool fail(const QString& text, QString* error);

    QString m_target;
    QString m_destination;
    QString m_tempPath;
    int m_fd = -1;
    qint64 m_size = 0;
    void* m_map = nullptr;
    qint64 m_mapSize = 0;
    bool m_committed = false;
};
