#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated files as the operators get them (quoted as office suites write them): written by old spreadsheets in
// GBK, by most Linux tools and online spreadsheets in UTF-8 (with or without a byte-order mark). Read whole; lines end
// in CR LF, LF or CR. Exports are written in GB18030 with CR LF, which the spreadsheets on the operators' machines
// read.
namespace CsvFile {

// Decodes file bytes: a UTF-8 byte-order mark means UTF-8; otherwise text that is valid UTF-8 and holds non-ASCII
// characters is UTF-8; otherwise GB18030 (a superset of GBK). Bytes that are neither are refused, never decoded into
// garbled text: false, and *error names the first line (counted from 1) that cannot be read.
bool decode(const QByteArray& bytes, QString& text, QString* error = nullptr);
// Splits text into lines on CR LF, LF or CR; a final line break does not make an extra empty line.
QStringList splitLines(const QString& text);
// Reads and decodes the file's lines; false (and the reason in *error) when it cannot be read or decoded.
bool readLines(const QString& path, QStringList& lines, QString* error = nullptr);
// Fields of one record as office suites write them: split on commas outside quotes; a field that starts with a quote
// runs to its closing quote, a doubled quote inside standing for one; text after the closing quote is kept as it
// stands. Untrimmed. False when the text ends inside quotes: the record goes on in the next line.
bool splitRecord(QStringView text, QStringList& fields);
// The fields of a record that is one line (an unclosed quote takes the rest of it).
QStringList fields(const QString& line);
// A field as written to a file: quoted, its quotes doubled, when it holds a comma, a quote or a line break.
QString quoted(const QString& field);
// The fields of one record, each quoted as it needs, joined by commas.
QString record(const QStringList& fields);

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

// The checks decode() makes, line by line, for readers that see one line at a time.
bool hasNonAscii(const char* begin, const char* end);
// Strict UTF-8 without NUL.
bool validUtf8(const char* begin, const char* end);
// GB18030 without NUL.
bool validGb18030(const char* begin, const char* end);
// "第 <line> 行<why>,文件未导入." with the whys decode() gives.
QString refusal(int line, const QString& why);
QString bomRefusal();
QString mostlyUtf8Refusal();
QString neitherRefusal();

// GB18030 bytes of text.
QByteArray encode(const QString& text);

} // namespace CsvFile
