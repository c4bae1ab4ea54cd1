#include "groups/GroupRename.h"

#include "common/RecordingPaths.h"
#include "datastore/Transaction.h"
#include "groups/GroupStore.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>
#include <vector>

namespace GroupRename {
namespace {

struct Move {
    QString from, to;
};

// The recording folders that follow the name: the group's own, and its folder in the office share when one is set.
// None when the name stays or either name cannot hold recordings.
std::vector<Move> folders(const QString& oldName, const QString& newName) {
    if (oldName == newName || oldName.isEmpty() || newName.isEmpty()) return {};
    std::vector<Move> out;
    for (const auto& folderOf : {RecordingPaths::groupFolder, RecordingPaths::sharedGroupFolder}) {
        const QString from = folderOf(oldName), to = folderOf(newName);
        if (!from.isEmpty() && !to.isEmpty()) out.push_back({QDir::cleanPath(from), QDir::cleanPath(to)});
    }
    return out;
}

} // namespace

QString clash(const QString& oldName, const QString& newName) {
    for (const Move& m : folders(oldName, newName))
        if (QFileInfo::exists(m.to))
            return QStringLiteral("录音文件夹\"%1\"已存在，分组不能改名为\"%2\"，以免混入其他分组的录音。")
                .arg(QDir::toNativeSeparators(m.to), newName);
    return {};
}

void update(qint64 id, const QString& oldName, const QString& name, const QString& train, const QString& date,
            int from, int to) {
    std::vector<Move> moves;
    for (const Move& m : folders(oldName, name))
        if (QFileInfo(m.from).isDir()) moves.push_back(m);
    Transaction unit;
    GroupStore::update(id, name, train, date, from, to);
    // The folders moved so far go back under the old name when a later step fails: all of them follow, or none.
    std::vector<Move> moved;
    const auto undo = [&moved] {
        for (const Move& m : moved)
            QDir().rename(m.to, m.from);
    };
    for (const Move& m : moves) {
        if (!QDir().rename(m.from, m.to)) {
            undo();
            throw std::runtime_error(QStringLiteral("录音文件夹\"%1\"无法改名为\"%2\"，分组没有修改。")
                                         .arg(QDir::toNativeSeparators(m.from), QDir::toNativeSeparators(m.to))
                                         .toStdString());
        }
        moved.push_back(m);
    }
    try {
        unit.commit();
    } catch (...) {
        // The name stays as it was, so the recordings go back under it.
        undo();
        throw;
    }
}

} // namespace GroupRename
