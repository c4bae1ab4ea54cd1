#include "groups/GroupRename.h"

#include "common/RecordingPaths.h"
#include "datastore/Transaction.h"
#include "groups/GroupStore.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace GroupRename {
namespace {
// The folders of both names when the name changes and both can hold recordings; empty otherwise.
bool folders(const QString& oldName, const QString& newName, QString& from, QString& to) {
    if (oldName == newName) return false;
    from = RecordingPaths::groupFolder(oldName);
    to = RecordingPaths::groupFolder(newName);
    return !from.isEmpty() && !to.isEmpty() && !oldName.isEmpty() && !newName.isEmpty();
}
} // namespace

QString clash(const QString& oldName, const QString& newName) {
    QString from, to;
    if (!folders(oldName, newName, from, to) || !QFileInfo::exists(to)) return {};
    return QStringLiteral("录音文件夹\"%1\"已存在,分组不能改名为\"%2\",以免混入其他分组的录音.")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(to)), newName);
}

void update(qint64 id, const QString& oldName, const QString& name, const QString& train, const QString& date,
            int from, int to) {
    QString oldFolder, newFolder;
    const bool move = folders(oldName, name, oldFolder, newFolder) && QFileInfo(oldFolder).isDir();
    oldFolder = QDir::cleanPath(oldFolder);
    newFolder = QDir::cleanPath(newFolder);
    Transaction unit;
    GroupStore::update(id, name, train, date, from, to);
    if (move && !QDir().rename(oldFolder, newFolder))
        throw std::runtime_error(QStringLiteral("录音文件夹\"%1\"无法改名为\"%2\",分组没有修改.")
                                     .arg(QDir::toNativeSeparators(oldFolder), QDir::toNativeSeparators(newFolder))
                                     .toStdString());
    try {
        unit.commit();
    } catch (...) {
        // The name stays as it was, so the recordings go back under it.
        if (move) QDir().rename(newFolder, oldFolder);
        throw;
    }
}

} // namespace GroupRename
