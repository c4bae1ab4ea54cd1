#include "datastore/DbHealth.h"

#include "datastore/DbError.h"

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
    off_t size = 0; // outside any transaction, where only growth is the program's own doing
};

// Never destroyed: the program's connection lives in a static object that may be torn down after this one would be.
std::map<sqlite3*, Seen>& watched() {
    static auto* all = new std::map<sqlite3*, Seen>;
    return *all;
}

[[noreturn]] void refuse(const char* path, const QString& what) {
    throw DbError(QStringLiteral("数据库文件\"%1\"%2,本次操作没有执行,数据没有写入任何地方.请关闭程序,"
                                 "恢复数据库文件后重新启动.")
                      .arg(QString::fromUtf8(path), what));
}

} // namespace

void watch(sqlite3* db) {
    const char* path = sqlite3_db_filename(db, "main");
    struct stat st {};
    if (path && *path && ::stat(path, &st) == 0) watched()[db] = Seen{st.st_dev, st.st_ino, st.st_size};
}

void forget(sqlite3* db) {
    watched().erase(db);
}

void check(sqlite3* db, bool writes) {
    const auto it = watched().find(db);
    if (it == watched().end()) return;
    Seen& seen = it->second;
    const char* path = sqlite3_db_filename(db, "main");
    struct stat st {};
    if (::stat(path, &st) != 0) refuse(path, QStringLiteral("已被删除或移走"));
    if (st.st_dev != seen.device || st.st_ino != seen.inode) refuse(path, QStringLiteral("已被另一个文件替换"));
    // The engine only shortens the file by undoing its own growth inside a transaction, never below where the file
    // stood before it: anything shorter was cut by someone else.
    if (st.st_size < seen.size)
        refuse(path, QStringLiteral("已被截断(原有 %1 字节,现在只有 %2 字节)").arg(seen.size).arg(st.st_size));
    if (sqlite3_get_autocommit(db)) seen.size = st.st_size;
    // The open handle could still write to a file made read-only: the operator's choice is kept.
    if (writes && ::access(path, W_OK) != 0) refuse(path, QStringLiteral("已变成只读,无法保存修改"));
}

} // namespace DbHealth
