#include "sheets/XlsSource.h"

#include "sheets/BiffScan.h"
#include "sheets/CompoundFile.h"
#include "sheets/SheetLimits.h"
#include "sheets/SheetNumberFormat.h"
#include "sheets/SheetRows.h"
#include "sheets/SheetTexts.h"

#include <freexl.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Sheets {
namespace {

using SheetTexts::Kind;
constexpr Kind Xls = Kind::Xls;

// The library reads hostile files past its own buffers, so it reads each file in a child process of its own: the
// child writes what it found to a pipe and ends; a child that fails, crashes or runs too long is a file refused.
enum class Outcome : quint8 { Ok, Damaged, Locked, NoSheet, TooManyCells };
enum class Type : quint8 { Number, Text, Date, EndOfSheet };
constexpr int ChildSeconds = 60;
// Address space the child may add to what it was born with: the library lays out the sheets as their dimensions
// claim, and a damaged file that claims much makes it fill whatever it may have, slowly. What a real workbook needs
// is its bytes read whole and its cells, a few times its size: beyond that the file is refused sooner.
qint64 childExtraBytes(qint64 fileBytes) {
    return std::min(qint64(1) << 30, (qint64(256) << 20) + 2 * fileBytes);
}
constexpr qint64 MaxPipeBytes = qint64(512) << 20;

struct CloseWorkbook {
    void operator()(const void* handle) const { freexl_close(handle); }
};
using Workbook = std::unique_ptr<const void, CloseWorkbook>;

// Whether the workbook was saved with a password to open. A new-style workbook so saved is a compound file holding
// a stream of this name (UTF-16); an old one opens its workbook stream with a beginning-of-file record followed
// straight away by the record that announces the encryption (0x2F), which the library reads as a workbook without
// sheets.
bool passwordProtected(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(1 << 20);
    static const QByteArray name = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    if (head.contains(name)) return true;
    // BIFF8 and BIFF5 beginning-of-file records, and the length of their data.
    const std::pair<QByteArray, int> bofs[] = {{QByteArray("\x09\x08\x10\x00", 4), 16},
                                               {QByteArray("\x09\x08\x08\x00", 4), 8}};
    for (const auto& [bof, size] : bofs) {
        const qsizetype at = head.indexOf(bof);
        if (at >= 0 && head.mid(at + 4 + size, 2) == QByteArray("\x2F\x00", 2)) return true;
    }
    return false;
}

// The child's side: plain writes only, no Qt.
class Out {
public:
    explicit Out(int fd) : m_fd(fd) {}
    ~Out() { flush(); }
    void bytes(const void* data, size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            if (m_used == sizeof m_buf) flush();
            const size_t k = std::min(n, sizeof m_buf - m_used);
            std::memcpy(m_buf + m_used, p, k);
            m_used += k;
            p += k;
            n -= k;
        }
    }
    template <class T> void put(T v) { bytes(&v, sizeof v); }
    void text(const char* s) {
        const quint32 n = s ? quint32(std::min<size_t>(std::strlen(s), 0xFFFFFFFFu)) : 0;
        put(n);
        bytes(s, n);
    }
    void flush() {
        size_t done = 0;
        while (done < m_used) {
            const ssize_t n = ::write(m_fd, m_buf + done, m_used - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(3);
            done += size_t(n);
        }
        m_used = 0;
    }

private:
    int m_fd;
    char m_buf[64 * 1024];
    size_t m_used = 0;
};

// This process's address space now, from /proc/self/statm (pages); 0 when it cannot be read.
qint64 addressSpace() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readLine().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHEETS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SHEETS_ASAN 1
#endif

// The file's bytes, read in the child with plain calls; false when it cannot be read or is over the limit.
bool readFile(const QByteArray& name, std::vector<unsigned char>* bytes) {
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 && st.st_size <= Limits::MaxXlsBytes;
    if (ok) bytes->resize(size_t(st.st_size));
    size_t done = 0;
    while (ok && done < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ::close(fd);
    return ok;
}

// What the library leaves out, read by our own scan of the workbook stream: each sheet's visibility and its formulas'
// saved results. Read before the library opens the file, so that the file's bytes are let go again first.
std::vector<BiffScan::Sheet> scanWorkbook(const QByteArray& name) {
    std::vector<BiffScan::Sheet> sheets;
    std::vector<unsigned char> file;
    std::vector<unsigned char> stream;
    if (!readFile(name, &file) || !CompoundFile::workbookStream(file, &stream)) return {};
    file = {};
    if (!BiffScan::scan(stream, &sheets)) return {};
    return sheets;
}

// The scanned sheets that are the library's `count`, in its order: all of them, or the worksheets among them; none
// when neither count agrees.
std::vector<const BiffScan::Sheet*> matchSheets(const std::vector<BiffScan::Sheet>& scanned, unsigned int count) {
    std::vector<const BiffScan::Sheet*> all, worksheets;
    for (const BiffScan::Sheet& s : scanned) {
        all.push_back(&s);
        if (s.worksheet) worksheets.push_back(&s);
    }
    if (all.size() == count) return all;
    if (worksheets.size() == count) return worksheets;
    return {};
}

const BiffScan::FormulaResult* formulaAt(const BiffScan::Sheet* sheet, unsigned int row, unsigned short column) {
    if (!sheet) return nullptr;
    const auto& list = sheet->formulas;
    const auto it =
        std::lower_bound(list.begin(), list.end(), std::make_pair(row, column),
                         [](const BiffScan::FormulaResult& f, const std::pair<unsigned int, unsigned short>& at) {
                             return f.row != at.first ? f.row < at.first : f.column < at.second;
                         });
    return it != list.end() && it->row == row && it->column == column ? &*it : nullptr;
}

[[noreturn]] void readInChild(const QByteArray& name, int fd, qint64 bornWith, qint64 fileBytes) {
    ::alarm(ChildSeconds);
#ifndef SHEETS_ASAN
    // (The address sanitizer reserves far more address space than it uses: there the limit is left alone.)
    if (bornWith > 0) {
        const rlim_t most = rlim_t(bornWith + childExtraBytes(fileBytes));
        const struct rlimit limit {most, most};
        ::setrlimit(RLIMIT_AS, &limit);
    }
#else
    (void)bornWith;
    (void)fileBytes;
#endif
    Out out(fd);
    const std::vector<BiffScan::Sheet> scanned = scanWorkbook(name);
    const void* raw = nullptr;
    if (freexl_open(name.constData(), &raw) != FREEXL_OK) {
        out.put(Outcome::Damaged);
        out.flush();
        ::_exit(0);
    }
    Workbook book(raw);
    unsigned int info = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        out.put(Outcome::Locked);
        out.flush();
        ::_exit(0);
    }
    unsigned int count = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
        out.put(Outcome::NoSheet);
        out.flush();
        ::_exit(0);
    }
    count = std::min<unsigned int>(count, Limits::MaxSheets);
    const std::vector<const BiffScan::Sheet*> extra = matchSheets(scanned, count);
    out.put(Outcome::Ok);
    out.put(quint32(count));
    for (unsigned int i = 0; i < count; ++i) {
        const char* sheetName = nullptr;
        if (freexl_get_worksheet_name(raw, static_cast<unsigned short>(i), &sheetName) != FREEXL_OK)
            sheetName = nullptr;
        out.text(sheetName);
        out.put(quint8(i < extra.size() && extra[i]->hidden ? 1 : 0));
    }
    // Every cell a sheet's dimensions claim is asked for, found or not: the workbook's sheets together are held to the
    // one limit, so that a small file claiming many big sheets cannot keep the reading going for minutes.
    qint64 laidOut = 0;
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int height = 0;
        unsigned short width = 0;
        const bool ok = freexl_select_active_worksheet(raw, static_cast<unsigned short>(i)) == FREEXL_OK &&
                        freexl_worksheet_dimensions(raw, &height, &width) == FREEXL_OK;
        // A sheet that cannot be read, or is too big, is said in its place: it is refused when it is selected.
        const qint64 cells = qint64(height) * width;
        const Outcome sheet = !ok                                      ? Outcome::Damaged
                              : laidOut + cells > Limits::MaxXlsCells ? Outcome::TooManyCells
                                                                       : Outcome::Ok;
        if (sheet == Outcome::Ok) laidOut += cells;
        out.put(sheet);
        const BiffScan::Sheet* scan = i < extra.size() ? extra[i] : nullptr;
        for (unsigned int r = 0; sheet == Outcome::Ok && r < height; ++r) {
            for (unsigned short c = 0; c < width; ++c) {
                auto head = [&](Type t) {
                    out.put(t);
                    out.put(quint32(r));
                    out.put(quint16(c));
                };
                FreeXL_CellValue v;
                const bool got = freexl_get_cell_value(raw, r, c, &v) == FREEXL_OK;
                if (!got || v.type == FREEXL_CELL_NULL) {
                    // A formula cell, as the library leaves it: its result as the spreadsheet program saved it.
                    if (const BiffScan::FormulaResult* f = formulaAt(scan, r, c)) {
                        if (f->isText) {
                            head(Type::Text);
                            out.text(f->text.c_str());
                        } else {
                            head(Type::Number);
                            out.put(f->number);
                        }
                    }
                    continue;
                }
                switch (v.type) {
                case FREEXL_CELL_INT:
                    head(Type::Number);
                    out.put(double(v.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    head(Type::Number);
                    out.put(v.value.double_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    head(Type::Date);
                    out.text(v.value.text_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_TIME:
                    head(Type::Text);
                    out.text(v.value.text_value);
                    break;
                default:
                    break;
                }
            }
        }
        out.put(Type::EndOfSheet);
    }
    out.flush();
    ::_exit(0);
}

// What the child wrote, read with every count checked against what is left.
class In {
public:
    explicit In(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    template <class T> bool get(T& v) {
        if (m_bytes.size() - m_pos < qsizetype(sizeof v)) return false;
        std::memcpy(&v, m_bytes.constData() + m_pos, sizeof v);
        m_pos += sizeof v;
        return true;
    }
    bool text(QByteArray& s) {
        quint32 n = 0;
        if (!get(n) || m_bytes.size() - m_pos < qsizetype(n)) return false;
        s = QByteArray::fromRawData(m_bytes.constData() + m_pos, qsizetype(n));
        m_pos += n;
        return true;
    }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

struct SheetData {
    Outcome outcome = Outcome::Ok;
    QList<Row> rows;
};

class XlsSource : public Source {
public:
    bool load(const QString& path, QString* error);
    QList<SheetInfo> sheets() const override { return m_sheets; }
    bool select(int index) override;
    bool next(Row& row) override;
    QString error() const override { return m_error; }
    double progress() const override {
        return m_current && !m_current->rows.isEmpty() ? double(m_next) / double(m_current->rows.size()) : 0.0;
    }
    qint64 lastRow() const override {
        return m_current && !m_current->rows.isEmpty() ? m_current->rows.last().number : 0;
    }

private:
    bool fail(const QString& text) {
        if (m_error.isEmpty()) m_error = text;
        return false;
    }
    bool parse(QByteArray bytes);

    QList<SheetInfo> m_sheets;
    std::vector<SheetData> m_data;
    const SheetData* m_current = nullptr;
    qsizetype m_next = 0;
    QString m_error;
};

bool XlsSource::parse(QByteArray bytes) {
    In in(std::move(bytes));
    Outcome outcome{};
    if (!in.get(outcome)) return fail(SheetTexts::damaged(Xls));
    switch (outcome) {
    case Outcome::Ok:
        break;
    case Outcome::Locked:
        return fail(SheetTexts::locked(Xls));
    case Outcome::NoSheet:
        return fail(SheetTexts::noSheet(Xls));
    default:
        return fail(SheetTexts::damaged(Xls));
    }
    quint32 count = 0;
    if (!in.get(count) || count == 0 || count > Limits::MaxSheets) return fail(SheetTexts::damaged(Xls));
    QByteArray text;
    for (quint32 i = 0; i < count; ++i) {
        quint8 hidden = 0;
        if (!in.text(text) || !in.get(hidden)) return fail(SheetTexts::damaged(Xls));
        m_sheets.append({QString::fromUtf8(text), hidden != 0});
    }
    m_data.resize(count);
    for (SheetData& sheet : m_data) {
        if (!in.get(sheet.outcome)) return fail(SheetTexts::damaged(Xls));
        Row row;
        auto finish = [&] {
            if (hasText(row)) sheet.rows.append(std::move(row));
            row = Row{};
        };
        for (;;) {
            Type type{};
            quint32 r = 0;
            quint16 c = 0;
            if (!in.get(type)) return fail(SheetTexts::damaged(Xls));
            if (type == Type::EndOfSheet) break;
            if (!in.get(r) || !in.get(c) || c >= Limits::MaxColumns) return fail(SheetTexts::damaged(Xls));
            if (qint64(r) + 1 != row.number) {
                if (qint64(r) + 1 < row.number) return fail(SheetTexts::damaged(Xls));
                finish();
                row.number = qint64(r) + 1;
            }
            Cell cell;
            if (type == Type::Number) {
                if (!in.get(cell.number)) return fail(SheetTexts::damaged(Xls));
                cell.kind = Cell::Kind::Number;
                cell.text = SheetNumberFormat::general(cell.number);
            } else {
                if (!in.text(text)) return fail(SheetTexts::damaged(Xls));
                if (text.size() > Limits::MaxCellChars * 4) return fail(SheetTexts::cellTooLong(Xls, row.number));
                cell.text = QString::fromUtf8(text);
                if (cell.text.size() > Limits::MaxCellChars) return fail(SheetTexts::cellTooLong(Xls, row.number));
                if (type == Type::Date) {
                    cell.date = QDate::fromString(cell.text.left(10), Qt::ISODate);
                    if (cell.date.isValid()) cell.kind = Cell::Kind::Date;
                }
            }
            if (!cell.text.isEmpty()) place(row, c, std::move(cell));
        }
        finish();
    }
    return true;
}

bool XlsSource::load(const QString& path, QString* error) {
    auto done = [&](bool ok) {
        if (error) *error = m_error;
        return ok && m_error.isEmpty();
    };
    if (QFileInfo(path).size() > Limits::MaxXlsBytes) return done(fail(SheetTexts::fileTooBig(Xls)));
    if (passwordProtected(path)) return done(fail(SheetTexts::locked(Xls)));
    const QByteArray name = QFile::encodeName(path);
    const qint64 bornWith = addressSpace();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return done(fail(SheetTexts::damaged(Xls)));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return done(fail(SheetTexts::damaged(Xls)));
    }
    if (pid == 0) {
        ::close(fds[0]);
        readInChild(name, fds[1], bornWith, QFileInfo(path).size());
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[64 * 1024];
    bool tooMuch = false;
    bool cancelled = false;
    for (;;) {
        // The window goes on answering while the child reads, and its operator may stop it.
        if (!keepWaiting()) {
            cancelled = true;
            break;
        }
        struct pollfd ready {fds[0], POLLIN, 0};
        const int r = ::poll(&ready, 1, 40);
        if (r == 0 || (r < 0 && errno == EINTR)) continue;
        if (r < 0) break;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (got.size() + n > MaxPipeBytes) {
            tooMuch = true;
            break;
        }
        got.append(buf, n);
    }
    ::close(fds[0]);
    if (tooMuch || cancelled) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (cancelled) return done(fail(SheetTexts::cancelled(Xls)));
    if (tooMuch) return done(fail(SheetTexts::tooManyCells(Xls)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return done(fail(SheetTexts::damaged(Xls)));
    return done(parse(std::move(got)));
}

bool XlsSource::select(int index) {
    m_error.clear();
    m_current = nullptr;
    m_next = 0;
    if (index < 0 || index >= qsizetype(m_data.size())) return fail(SheetTexts::noSheet(Xls));
    const SheetData& sheet = m_data[size_t(index)];
    if (sheet.outcome == Outcome::TooManyCells) return fail(SheetTexts::tooManyCells(Xls));
    if (sheet.outcome != Outcome::Ok) return fail(SheetTexts::damaged(Xls));
    m_current = &sheet;
    return true;
}

bool XlsSource::next(Row& out) {
    if (!m_current || !m_error.isEmpty() || m_next >= m_current->rows.size()) return false;
    out = m_current->rows.at(m_next++);
    return true;
}

} // namespace

std::unique_ptr<Source> openXls(const QString& path, QString* error) {
    auto source = std::make_unique<XlsSource>();
    if (!source->load(path, error)) return nullptr;
    return source;
}

} // namespace Sheets
