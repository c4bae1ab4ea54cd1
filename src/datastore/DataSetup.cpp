#include "datastore/DataSetup.h"

#include "common/AppInfo.h"
#include "common/Settings.h"
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/NationalAreaCodes.h"
#include "datastore/Schema.h"

#include <QFile>

namespace {

const QString PasswordKey = QStringLiteral("Database/Password");
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void makeFolder(const QString& folder) {
    if (!InstallLayout::makePrivateFolder(folder))
        throw DbError(QStringLiteral("无法创建文件夹 ") + folder);
}

// Builds the new database beside its final name and renames it into place, so an interrupted first start leaves
// no half-made database behind to be mistaken for a real one.
void createDatabase(const QString& path, const QString& password) {
    const QString draft = path + QStringLiteral(".new");
    QFile::remove(draft);
    try {
        auto db = Connection::create(draft, password);
        // A new database starts with the country's area codes, so the picker is of use from the first call on.
        db->exec(QStringLiteral("begin;\n") + Schema::sql() + QLatin1Char('\n') + NationalAreaCodes::insertMissing() +
                 QStringLiteral("\ncommit;"));
    } catch (const DbError&) {
        QFile::remove(draft);
        throw;
    }
    QFile::setPermissions(draft, OwnerOnly);
    if (!QFile::rename(draft, path)) {
        QFile::remove(draft);
        throw DbError(QStringLiteral("无法创建数据库文件 ") + path);
    }
}

} // namespace

namespace DataSetup {

QString randomKey() {
    QFile source(QStringLiteral("/dev/urandom"));
    QByteArray bytes;
    if (source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        bytes = source.read(24);
    if (bytes.size() != 24)
        throw DbError(QStringLiteral("无法读取系统随机数，未能生成数据库密钥"));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool ensure() {
    const QString voiceData = AppInfo::dataFolder() + QStringLiteral("VoiceData");
    makeFolder(AppInfo::settingsFolder());
    makeFolder(voiceData);
    makeFolder(AppInfo::recordBaseFolder());

    const QString path = voiceData + QStringLiteral("/VoiceData.db");
    if (QFile::exists(path))
        return false;
    Settings settings;
    QString password = settings.value(PasswordKey);
    if (password.isEmpty()) {
        password = randomKey();
        settings.setValue(PasswordKey, password);
        if (settings.value(PasswordKey) != password)
            throw DbError(QStringLiteral("无法保存数据库密钥到 ") + settings.path());
    }
    createDatabase(path, password);
    return true;
}

} // namespace DataSetup
