// Lays out the data of a program folder: the password setting in Trelwick.ini (a fresh random one the first time)
// and VoiceData/VoiceData.db made from schema.sql and keyed with it. An existing database is never touched,
// except that --demo adds a small demonstration data set to a database without groups.
#include "common/AppInfo.h"
#include "common/Settings.h"
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

namespace {

QString randomPassword() {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void addDemo(Connection& db) {
    Query q(db);
    q.setLines({QStringLiteral("select count(*) from _Group")});
    q.open();
    if (q.fieldAsInteger(0) > 0)
        return;
    db.exec(QStringLiteral(
        "insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) select '春运返乡团','1461',125,3,7;"
        "insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) select '北京考察组','T109',305,1,12;"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup) select '1','张伟','110101199003071234',2;"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup) select '2','王芳','11010119851112002X',2;"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup,Status) select '3','李娜','320102197806150021',2,1;"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup,Status,OrderID) "
        "select '4','刘洋','440301199201014411',2,2,'E123456789';"
        "insert into _Customer(Seq,CustomerName,CardID,uGroup) select '1','陈静','510104198807082345',1;"
        "insert into _AreaNumber(CodeID,Tagname) select '010','北京';"
        "insert into _AreaNumber(CodeID,Tagname) select '021','上海';"
        "insert into _AreaNumber(CodeID,Tagname) select '020','广州';"
        "insert into _AreaNumber(CodeID,Tagname) select '0755','深圳';"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: make-database <program folder> [--demo]\n");
        return 2;
    }
    AppInfo::setProgramFolder(args.at(1));
    const bool demo = args.contains(QStringLiteral("--demo"));
    try {
        Settings settings;
        QString password = settings.value(QStringLiteral("Database/Password"));
        if (password.isEmpty()) {
            password = randomPassword();
            settings.setValue(QStringLiteral("Database/Password"), password);
        }
        QFile::setPermissions(settings.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString path = AppInfo::programFolder() + QStringLiteral("VoiceData/VoiceData.db");
        if (!QFile::exists(path)) {
            QDir().mkpath(AppInfo::programFolder() + QStringLiteral("VoiceData"));
            QFile schema(QStringLiteral(TRELWICK_SCHEMA));
            if (!schema.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", TRELWICK_SCHEMA);
                return 1;
            }
            auto db = Connection::create(path, password);
            db->exec(QString::fromUtf8(schema.readAll()));
        }
        if (demo)
            addDemo(*Connection::open(path, password));
    } catch (const DbError& e) {
        std::fprintf(stderr, "make-database: %s\n", e.what());
        return 1;
    }
    return 0;
}
