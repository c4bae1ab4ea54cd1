#pragma once
#include "sheets/CsvFile.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

// An import file read line by line, in memory bounded by one read block plus the longest line allowed, whatever the
// file holds. open() reads the file once to choose its encoding (by the same rules as CsvFile::decode) and to count
// its lines, refusing what is not a regular file, what cannot be read, a line longer than MaxLineBytes and bytes
// that are no text, each with the reason and the line; next() then hands out the data lines one by one.
class CsvStream {
public:
    static constexpr qsizetype MaxLineBytes = 64 * 1024;

    CsvStream();
    ~CsvStream();
    CsvStream(const CsvStream&) = delete;
    CsvStream& operator=(const CsvStream&) = delete;

    // False and the reason in *error (the operator's words, naming the line where there is one) when the file
    // cannot be imported.
    bool open(const QString& path, QString* error);
    // Back to the first line of a file open() accepted, without reading it through again: its encoding and its
    // count of lines stand, and a file that changed since is caught as it is read (next(), nextLine()). False and
    // error() when the file cannot be read from its start.
    bool rewind();
    // Lines after the header, blank ones included (as CsvFile::DataLines::total).
    int total() const { return m_total; }
    // The next data line that is not blank (the header and blank lines are passed over, keeping their numbers);
    // false at the end, or on a failure, when error() says why (the file changed under the import).
    bool next(CsvFile::DataLine& line);
    // Every line in turn from the first, the header and blank ones included, with its number from 1; false at the
    // end or on a failure (error()). Not to be mixed with next().
    bool nextLine(QString& text, qint64& number);
    // How much of the file has been handed out, from 0 to 1.
    double progress() const {
        const qint64 at = m_consumed - (m_block.size() - m_pos); // the end of the last line handed out
        return m_size > 0 ? std::clamp(double(at) / double(m_size), 0.0, 1.0) : 0.0;
    }
    QString error() const { return m_error; }
    // True when open() failed on the file itself (not a regular file, missing, no permission, a read error) rather
    // than on what it holds.
    bool fileTrouble() const { return m_fileTrouble; }

    // "无法读取文件 <path>: <reason>" for a system error number of open() or read().
    static QString readFailure(const QString& path, int errnoValue);

private:
    struct Scan;
    bool readLine(QByteArray& line, bool& more);
    bool fail(QString* error, const QString& text);
    bool failOnFile(QString* error, const QString& text);

    bool decodeLine(const QByteArray& line, QString& text);
    // A line of a GB18030 file; m_gb->hasError() then says whether it was one.
    void decodeGb(QByteArrayView bytes, QString& text);

    int m_fd = -1;
    bool m_accepted = false; // open() took the file
    qint64 m_size = 0;
    qint64 m_consumed = 0;
    QString m_path;
    int m_total = 0;
    int m_lineIndex = -1; // of the line last read, the header being 0
    bool m_utf8 = true;
    QString m_error;
    bool m_fileTrouble = false;
    QByteArray m_block;
    QByteArray m_line; // the line being read: its room is kept from line to line
    QString m_text;    // a line decoded while the file is first read through, likewise
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_pendingCr = false; // the last block ended in CR: an LF starting the next one belongs to it
    std::unique_ptr<QStringDecoder> m_gb;
};
