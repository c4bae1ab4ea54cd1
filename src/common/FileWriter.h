#pragma once
#include <QByteArray>
#include <QString>

// Every file the program writes for the operator (exports, recordings put in place) is written whole or not at all:
// the bytes go to a temporary file in the target's own folder, every write and the flush are checked, the file is
// synced, and only then renamed over the target. On any failure the target is as it was, the temporary file is gone,
// and the reason is said in plain words.
namespace FileWriter {

// A file written piece by piece (a long export), put in place whole by commit(); dropped with its temporary file
// when it is never committed (a cancel) or a piece cannot be written.
class Whole {
public:
    // A file that is replaced keeps its mode; a new one gets newMode (less the umask).
    explicit Whole(const QString& path, unsigned newMode = 0666);
    ~Whole();
    Whole(const Whole&) = delete;
    Whole& operator=(const Whole&) = delete;

    // False once a piece could not be written; commit() then says why.
    bool append(const QByteArray& bytes);
    // Syncs and renames over the target; false and the reason in *error (naming the file) on failure.
    bool commit(QString* error);

private:
    QString m_path;
    QByteArray m_temp;
    int m_fd = -1;
    int m_err = 0;
};

// Writes bytes as the file at path. A file that is replaced keeps its mode; a new one gets newMode (less the umask).
// False and the reason in *error (naming the file) on failure.
bool write(const QString& path, const QByteArray& bytes, QString* error, unsigned newMode = 0666);

// Puts a finished file (from) in place as to, in the same file system, without replacing a file already there:
// the data is synced first, so a crash after the rename never leaves a name on an empty file.
// False and only the reason in *error ("磁盘空间不足"…) on failure; from is then left where it was.
bool moveIntoPlace(const QString& from, const QString& to, QString* error);

// Copies a finished file (from) whole as to, which may be on another file system (an office share), without
// replacing a file already there: the copy is written beside to under a temporary name, synced, then named to.
// A new file gets newMode (less the umask). False and only the reason in *error on failure; to is then not there
// and from is untouched.
bool copyIntoPlace(const QString& from, const QString& to, QString* error, unsigned newMode = 0666);

// The operator's words for a system error number ("磁盘空间不足" for a full disk and so on).
QString reason(int errnoValue);

} // namespace FileWriter
