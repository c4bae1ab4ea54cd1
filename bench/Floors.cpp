/*
 * Times minimal versions of the program's work, using SQLite's C API on the program's own
 * connection and a bare Qt model in place of its list. The database floors include preparing and
 * finalising their statements in the measured time, and errors from preparing or stepping are
 * thrown through check. The view floor depends on settle to run pending layout and painting, both
 * before its clock starts and before it is read.
 */
#include "Floors.h"

#include "RawSql.h"
#include "datastore/TADOMain.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QAbstractItemView>

#include <sys/stat.h>

#include <string>

namespace {

using RawSql::check;
using RawSql::prepare;

} // namespace

namespace Floors {

// sql must return a column called OrderID, matched without regard to case; if several match, the
// last one is used. recordFolder must end in a separator, since the order number is appended
// directly.
double listLoad(const QString& sql, const QString& recordFolder, int* rows, int* present) {
    sqlite3* db = TADOMain::instance().connection().handle();
    const std::string folder = QFile::encodeName(recordFolder).toStdString();
    QElapsedTimer t;
    t.start();
    RawSql::Stmt stmt = prepare(db, sql.toUtf8());
    const int columns = sqlite3_column_count(stmt.get());
    int orderColumn = -1;
    for (int c = 0; c < columns; ++c)
        if (sqlite3_stricmp(sqlite3_column_name(stmt.get(), c), "OrderID") == 0)
            orderColumn = c;
    int n = 0, found = 0;
    size_t bytes = 0;
    int rc;
    std::string path;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The text call comes first because it may convert the value to UTF-8, and the byte
            // count then refers to that converted form.
            sqlite3_column_text(stmt.get(), c);
            bytes += size_t(sqlite3_column_bytes(stmt.get(), c));
        }
        const char* order = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), orderColumn));
        // NULL and empty order numbers both skip the file test.
        if (order && *order) {
            // Reusing one string lets its buffer serve row after row instead of being allocated
            // each time.
            path.assign(folder).append(order).append(".wav");
            struct stat st;
            if (::stat(path.c_str(), &st) == 0)
                ++found;
        }
        ++n;
    }
    // The loop also ends on an error; check lets SQLITE_DONE pass and throws for a failure.
    check(db, rc);
    stmt.reset();
    const double s = seconds(t);
    *rows = n;
    *present = found + int(bytes == 0); // keeps the reads from being optimised away
    return s;
}

double import(const std::vector<BenchData::Passenger>& rows, qint64 groupId) {
    sqlite3* db = TADOMain::instance().connection().handle();
    QElapsedTimer t;
    t.start();
    check(db, sqlite3_exec(db, "begin", nullptr, nullptr, nullptr));
    RawSql::Stmt insert = prepare(db, "insert into _Customer(Seq,CustomerName,CardID,uGroup) values(?,?,?,?)");
    for (const BenchData::Passenger& p : rows) {
        // No copy is needed here: rows outlives the statement, so SQLite can read the texts in
        // place.
        sqlite3_bind_text(insert.get(), 1, p.seq.constData(), int(p.seq.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 2, p.name.constData(), int(p.name.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 3, p.cardId.constData(), int(p.cardId.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert.get(), 4, groupId);
        check(db, sqlite3_step(insert.get()));
        // A stepped statement has to be reset before it accepts new bindings.
        sqlite3_reset(insert.get());
    }
    insert.reset();
    check(db, sqlite3_exec(db, "commit", nullptr, nullptr, nullptr));
    return seconds(t);
}

} // namespace Floors

namespace {

// Just enough of a model to show rows of tick boxes: what any list must do at the least when all ticks change. Its
// cells show what the passenger list shows, so the repaint after the reset draws the same texts.
class FlagModel : public QAbstractTableModel {
public:
    std::vector<bool> flags;
    // Not owned; it must stay alive while a view can still ask this model for data.
    const QAbstractItemModel* shown = nullptr;
    void reset(int rows, bool value) {
        beginResetModel();
        flags.assign(size_t(rows), value);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(flags.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex& index, int role) const override {
        // Ticks come from flags, so the ones in shown never reach the view.
        if (role == Qt::CheckStateRole && index.column() == 0)
            return flags[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        // Rows past the end of shown are left blank, so flags may hold more rows than it has.
        if (shown && index.row() < shown->rowCount())
            return shown->data(shown->index(index.row(), index.column()), role);
        return {};
    }
};

} // namespace

namespace Floors {

void settle() {
    // The view lays out on a timer and then asks for its repaint: twice round covers both.
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

double statement(const QByteArray& sql) {
    sqlite3* db = TADOMain::instance().connection().handle();
    QElapsedTimer t;
    t.start();
    RawSql::Stmt stmt = prepare(db, sql);
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    check(db, rc);
    stmt.reset();
    return seconds(t);
}

// The model is static because the view keeps a pointer to it after the call without owning it.
double flagsAndReset(QAbstractItemView& view, int rows, const QAbstractItemModel& shown) {
    static FlagModel model;
    model.shown = &shown;
    if (view.model() != &model)
        view.setModel(&model);
    static bool value = false;
    // Flipping the value makes each call change every tick from the call before: the first sets
    // them all, the second clears them.
    value = !value;
    // Work left over from setModel or earlier changes is finished here so that it isn't counted in
    // the measured time.
    settle();
    QElapsedTimer t;
    t.start();
    model.reset(rows, value);
    settle();
    return seconds(t);
}

} // namespace Floors
