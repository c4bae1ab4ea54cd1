#include "datastore/DbHealth.h"

#include "datastore/DbError.h"
#include "datastore/DbFileVfs.h"

#include <QString>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace DbHealth {
namespace {

struct Seen {
    dev_t device = 0;
    ino_t inode = 0;
    const sqlite3_int64* made = nullptr; // the size the engine itself has given the file, kept by DbFileVfs
    QString cut;                         // once found cut short, the file stays refused: its pages are gone
};

// Never destroyed: the program's connection lives in a static object that may be torn down after this one would be.
std::map<sqlite3*, Seen>& watched() {
    static auto* all = new std::map<sqlite3*, Seen>;
    return *all;
}

[[noreturn]] void refuse(const char* path, const QString& what) {
    throw DbFileTrouble(QStringLiteral("数据库文件\"%1\"%2，本次操作没有执行，数据没有写入任何地方。请关闭程序，"
                                       "恢复数据库文件后重新启动。")
                            .arg(QString::fromUtf8(path), what));
}

} // namespace

void watch(sqlite3* db) {
    const char* path = sqlite3_db_filename(db, "main");
    struct stat st {};
    if (path && *path && ::stat(path, &st) == 0)
        watched()[db] = Seen{st.st_dev, st.st_ino, DbFileVfs::madeSize(db), {}};
}

void forget(sqlite3* db) {
    watched().erase(db);
}

void check(sqlite3* db, bool writes) {
    const auto it = watched().find(db);
    if (it == watched().end()) return;
    Seen& seen = it->second;
    const char* path = sqlite3_db_filename(db, "main");
    if (!seen.cut.isEmpty()) refuse(path, seen.cut);
    struct stat st {};
    if (::stat(path, &st) != 0) refuse(path, QStringLiteral("已被删除或移走"));
    if (st.st_dev != seen.device || st.st_ino != seen.inode) refuse(path, QStringLiteral("已被另一个文件替换"));
    // Pages the engine wrote and did not take back itself are missing: it would read them as zeros (or a page the
    // cipher cannot open) and, writing, fill the gap with zeros. Compared with the engine's own figure, the cut is
    // seen at once, also in the middle of a transaction and also when it is a single page.
    if (seen.made && st.st_size < *seen.made) {
        seen.cut = QStringLiteral("已被截断（原有 %1 字节，现在只有 %2 字节）").arg(*seen.made).arg(st.st_size);
        refuse(path, seen.cut);
    }
    // The open handle could still write to a file made read-only: the operator's choice is kept.
    if (writes && ::access(path, W_OK) != 0) refuse(path, QStringLiteral("已变成只读，无法保存修改"));
}

} // namespace DbHealth
