/*
 * Cuts a file into lines from a block buffer and decodes them one at a time. open() runs
 * readLine() over the whole file, gathers counts in a Scan, settles the encoding from them and
 * rewinds; next() and nextLine() then pair readLine() with decodeLine(). Both readings share the
 * descriptor, the block and m_lineIndex, so rewind() has to reset them together. An error stays in
 * m_error and stops further lines until rewind() or open() clears it.
 */
#include "sheets/CsvStream.h"

#include "common/FileWriter.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype BlockBytes = 1 << 20;
const QByteArray Bom("\xEF\xBB\xBF");

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("文件夹");
    if (S_ISFIFO(mode)) return QStringLiteral("管道");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("设备");
    if (S_ISSOCK(mode)) return QStringLiteral("套接字");
    return QStringLiteral("特殊文件");
}

QString notRegular(const QString& path, mode_t mode) {
    return QStringLiteral("\"%1\"是%2，不是普通文件，不能导入。").arg(path, kindOf(mode));
}

} // namespace

// What the first reading found, for choosing the encoding as CsvFile::decode does.
struct CsvStream::Scan {
    bool bom = false;
    int lines = 0;
    int firstBadUtf8 = 0; // line from 1; 0 when every line is UTF-8
    int firstBadGb = 0;
    int utf8Lines = 0;  // lines with non-ASCII text that are valid UTF-8
    int otherLines = 0; // lines with non-ASCII text that are not
};

CsvStream::CsvStream() = default;

CsvStream::~CsvStream() {
    if (m_fd >= 0) ::close(m_fd);
}

QString CsvStream::readFailure(const QString& path, int err) {
    QString why;
    switch (err) {
    case EACCES:
    case EPERM:
        why = QStringLiteral("没有读取权限");
        break;
    case ENOENT:
        why = QStringLiteral("文件不存在");
        break;
    default:
        why = FileWriter::reason(err);
    }
    return QStringLiteral("无法读取文件\"%1\"：%2。").arg(path, why);
}

bool CsvStream::fail(QString* error, const QString& text) {
    m_error = text;
    if (error) *error = text;
    return false;
}

// The mark lets a caller tell trouble with the file itself from trouble with its contents; load()
// in CsvSource passes it on.
bool CsvStream::failOnFile(QString* error, const QString& text) {
    m_fileTrouble = true;
    return fail(error, text);
}

bool CsvStream::open(const QString& path, QString* error) {
    // Opened again, it starts afresh.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    // Stays false until every check below has passed, so rewind() refuses a file whose open()
    // failed.
    m_accepted = false;
    m_error.clear();
    m_fileTrouble = false;
    m_total = 0;
    m_block.clear();
    m_pos = 0;
    m_eof = false;
    m_pendingCr = false;
    m_lineIndex = -1;
    m_consumed = 0;
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    // A pipe or a device would block the open or the reading for good: refused by what it is, before it is opened.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return failOnFile(error, readFailure(path, errno));
    if (!S_ISREG(st.st_mode)) return failOnFile(error, notRegular(path, st.st_mode));
    // Not blocking, in case the name was changed into a pipe in between; what was opened is checked again.
    m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0) return failOnFile(error, readFailure(path, errno));
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return failOnFile(error, notRegular(path, st.st_mode));
    m_size = qint64(st.st_size);
    // Stateless, so that a character cut off at the end of a line counts as an error instead of
    // being held over for the next line.
    m_gb = std::make_unique<QStringDecoder>("GB18030", QStringDecoder::Flag::Stateless);

    Scan scan;
    QByteArray line;
    bool more = true;
    while (readLine(line, more) && more) {
        ++scan.lines;
        const char* begin = line.constData();
        const char* end = begin + line.size();
        if (scan.lines == 1 && line.startsWith(Bom)) {
            scan.bom = true;
            begin += Bom.size();
        }
        // Plain ASCII reads the same in both encodings and says nothing about which one it is. A
        // line with a NUL goes on to the checks even so, and fails both of them.
        if (!CsvFile::hasNonAscii(begin, end) && std::find(begin, end, '\0') == end) continue;
        const bool utf8 = CsvFile::validUtf8(begin, end);
        ++(utf8 ? scan.utf8Lines : scan.otherLines);
        if (utf8) continue;
        if (scan.firstBadUtf8 == 0) scan.firstBadUtf8 = scan.lines;
        if (scan.firstBadGb == 0) {
            decodeGb(QByteArrayView(begin, end - begin), m_text);
            if (m_gb->hasError() || std::find(begin, end, '\0') != end) scan.firstBadGb = scan.lines;
        }
    }
    if (!m_error.isEmpty()) return fail(error, m_error);
    // The order of these verdicts matters. A byte-order mark settles on UTF-8, so one bad line
    // refuses the file. Without it, a file with no bad line is UTF-8, pure ASCII included.
    // Otherwise the lines vote: 3 valid UTF-8 lines against 1 other refuse the file as damaged
    // UTF-8, while 1 against 3, or a tie, goes on to GB18030, which must then fit all the lines
    // that failed as UTF-8.
    if (scan.bom && scan.firstBadUtf8) return fail(error, CsvFile::refusal(scan.firstBadUtf8, CsvFile::bomRefusal()));
    m_utf8 = scan.bom || scan.firstBadUtf8 == 0;
    if (!m_utf8 && scan.utf8Lines > scan.otherLines)
        return fail(error, CsvFile::refusal(scan.firstBadUtf8, CsvFile::mostlyUtf8Refusal()));
    if (!m_utf8 && scan.firstBadGb) return fail(error, CsvFile::refusal(scan.firstBadGb, CsvFile::neitherRefusal()));
    m_total = scan.lines > 1 ? scan.lines - 1 : 0;
    m_accepted = true;
    if (!rewind()) return fail(error, m_error);
    return true;
}

bool CsvStream::rewind() {
    if (!m_accepted) return false;
    m_error.clear();
    if (::lseek(m_fd, 0, SEEK_SET) != 0) return failOnFile(nullptr, readFailure(m_path, errno));
    m_block.clear();
    m_pos = 0;
    m_eof = false;
    m_pendingCr = false;
    m_lineIndex = -1;
    m_consumed = 0;
    return true;
}

// False means a failure, with m_error set; the end of the file is true with more false. Bytes
// after the last line break make a line of their own, but nothing after it makes none: "a\nb"
// gives two lines and "a\n" gives one.
bool CsvStream::readLine(QByteArray& line, bool& more) {
    line.resize(0); // keeps its room
    for (;;) {
        if (m_pos == m_block.size()) {
            if (m_eof) {
                more = !line.isEmpty();
                if (more) ++m_lineIndex;
                return true;
            }
            // A small file needs no block of the full size.
            const qsizetype want = qsizetype(std::clamp<qint64>(m_size + 1, 4096, BlockBytes));
            m_block.resize(want);
            ssize_t n;
            do
                n = ::read(m_fd, m_block.data(), size_t(want));
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                m_block.clear();
                m_pos = 0;
                m_error = readFailure(m_path, errno);
                m_fileTrouble = true;
                return false;
            }
            m_block.resize(n);
            m_consumed += n;
            m_pos = 0;
            // A read of no bytes is the end; the loop comes round once more to hand out what the
            // line has gathered so far.
            m_eof = n == 0;
            // A CR LF may fall across two blocks. Without this skip the LF would count as an empty
            // line and shift the numbers of all lines after it.
            if (m_pendingCr && n > 0 && m_block.at(0) == '\n') m_pos = 1;
            m_pendingCr = false;
            continue;
        }
        const char* start = m_block.constData() + m_pos;
        const char* end = m_block.constData() + m_block.size();
        const char* p = start;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        // The limit is met before the rest of the line is read: a line of any length costs no more than this.
        if (line.size() + (p - start) > MaxLineBytes) {
            // m_lineIndex still points at the last finished line, -1 before the first, so the line
            // being read is two more when counted from 1: -1 + 2 = 1.
            m_error = CsvFile::refusal(m_lineIndex + 2, QStringLiteral("超过 %1 KB，太长").arg(MaxLineBytes / 1024));
            return false;
        }
        line.append(start, p - start);
        m_pos = p - m_block.constData();
        // The block ran out before the line did: the part is kept in line and the next block
        // continues it.
        if (p == end) continue;
        ++m_pos;
        if (*p == '\r') {
            if (m_pos < m_block.size()) {
                if (m_block.at(m_pos) == '\n') ++m_pos;
            } else {
                m_pendingCr = true;
            }
        }
        more = true;
        ++m_lineIndex;
        return true;
    }
}

// The reset also clears the error left by an earlier line, so hasError() afterwards speaks of this
// line alone. requiredSpace() is an upper bound, hence the final cut to what was written.
void CsvStream::decodeGb(QByteArrayView bytes, QString& text) {
    // Into the room text already has, rather than into a new string a line.
    m_gb->resetState();
    text.resize(m_gb->requiredSpace(bytes.size()));
    const QChar* end = m_gb->appendToBuffer(text.data(), bytes);
    text.resize(end - text.constData());
}

// Checks each line again, since the file may have changed after open() read it. With m_total at 9
// the indexes 0 to 9 are accepted and a line at index 10 means the file has grown. text is filled
// even when the line is refused.
bool CsvStream::decodeLine(const QByteArray& line, QString& text) {
    const char* begin = line.constData();
    const char* end = begin + line.size();
    bool valid = true;
    if (m_utf8) {
        if (m_lineIndex == 0 && line.startsWith(Bom)) begin += Bom.size();
        valid = CsvFile::validUtf8(begin, end);
        text = QString::fromUtf8(begin, end - begin);
    } else {
        decodeGb(QByteArrayView(begin, end - begin), text);
        valid = !m_gb->hasError();
    }
    if (valid && m_lineIndex <= m_total) return true;
    m_error = QStringLiteral("文件\"%1\"在导入时被改动，文件未导入。").arg(m_path);
    return false;
}

bool CsvStream::nextLine(QString& text, qint64& number) {
    bool more = true;
    if (!m_error.isEmpty() || !readLine(m_line, more) || !more) return false;
    if (!decodeLine(m_line, text)) return false;
    number = m_lineIndex + 1;
    return true;
}

bool CsvStream::next(CsvFile::DataLine& out) {
    bool more = true;
    while (m_error.isEmpty() && readLine(m_line, more) && more) {
        if (m_lineIndex == 0) continue; // the header, whatever it holds
        QString text;
        if (!decodeLine(m_line, text)) return false;
        if (CsvFile::isBlankLine(text)) continue;
        // Counts from the header as 0, so the line after it is 1 here, where nextLine() calls it
        // 2.
        out.number = m_lineIndex;
        out.text = text;
        return true;
    }
    return false;
}
