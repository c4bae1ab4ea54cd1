#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated files in the operator's code page: read whole, UTF-8 when they begin with a UTF-8 byte-order mark,
// otherwise GB18030 (a superset of GBK); lines end in CR LF, LF or CR. Exports are written in GB18030 with CR LF.
namespace CsvFile {

// Decodes file bytes as described above.
QString decode(const QByteArray& bytes);
// Splits text into lines on CR LF, LF or CR; a final line break does not make an extra empty line.
QStringList splitLines(const QString& text);
// Reads the file's lines; false (and the system's error text in *error) when it cannot be read.
bool readLines(const QString& path, QStringList& lines, QString* error = nullptr);
// Fields of one line, split on every comma, untrimmed.
QStringList fields(const QString& line);

// True when the line holds nothing but blanks and control characters.
bool isBlankLine(const QString& line);

// One line of an import file after its header: its number among the lines after the header (from 1, blank lines
// included, for progress texts "(number/total)") and its text as read.
struct DataLine {
    int number = 0;
    QString text;
};
struct DataLines {
    int total = 0;         // lines after the header, blank ones included; 0 for an empty file or a lone header
    QList<DataLine> lines; // the non-blank ones, in file order
};
// The header (first line) is skipped whatever it holds; blank lines are left out but keep their numbers.
DataLines dataLines(const QStringList& lines);

// GB18030 bytes of text.
QByteArray encode(const QString& text);

} // namespace CsvFile
