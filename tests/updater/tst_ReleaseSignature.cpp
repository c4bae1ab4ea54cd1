#include "ReleaseKit.h"

#include "common/VersionNote.h"
#include "updater/ReleaseSignature.h"
#include "updater/Replacement.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using ReleaseSignature::Result;

class TestReleaseSignature : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void verify_data();
    void verify();
    void publicKeyForms_data();
    void publicKeyForms();
    void signReleaseRefuses_data();
    void signReleaseRefuses();
    void signedFileStillRuns();
    void replaceKeepsPermissions();
    void replaceIgnoresLinkAtTemporaryName();
    void replaceFailureLeavesTarget_data();
    void replaceFailureLeavesTarget();

private:
    std::unique_ptr<ReleaseKit> kit;
    QByteArray executable;
    QByteArray release;
};

void TestReleaseSignature::initTestCase() {
    kit = std::make_unique<ReleaseKit>();
    executable = ReleaseKit::standIn(QStringLiteral("1.0.0.7"));
    release = kit->sign(executable);
    QCOMPARE(release.size(), executable.size() + ReleaseSignature::TrailerSize);
}

void TestReleaseSignature::verify_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");
    QTest::newRow("signed") << release << int(Result::Valid);
    QTest::newRow("unsigned") << executable << int(Result::NoTrailer);
    QTest::newRow("shorter than a trailer") << QByteArray("TRWLSIG1") << int(Result::NoTrailer);
    QTest::newRow("other publisher") << ReleaseKit().sign(executable) << int(Result::BadSignature);

    QByteArray tamperedBody = release;
    tamperedBody[100] = char(tamperedBody.at(100) ^ 1);
    QTest::newRow("executable changed") << tamperedBody << int(Result::BadSignature);
    QByteArray tamperedSignature = release;
    tamperedSignature[tamperedSignature.size() - 1] = char(tamperedSignature.back() ^ 1);
    QTest::newRow("signature changed") << tamperedSignature << int(Result::BadSignature);
    QByteArray wrongLength = release;
    wrongLength[release.size() - ReleaseSignature::TrailerSize + 8] =
        char(wrongLength.at(release.size() - ReleaseSignature::TrailerSize + 8) ^ 1);
    QTest::newRow("length field changed") << wrongLength << int(Result::NoTrailer);
    QTest::newRow("truncated") << release.chopped(1) << int(Result::NoTrailer);
    QTest::newRow("bytes after the trailer") << release + QByteArray("x") << int(Result::NoTrailer);
    QTest::newRow("cut in the executable") << release.mid(10) << int(Result::NoTrailer);
}

void TestReleaseSignature::verify() {
    QFETCH(QByteArray, file);
    QFETCH(int, expected);
    QByteArray out;
    QCOMPARE(int(ReleaseSignature::verify(file, kit->publicKeyPem(), &out)), expected);
    if (expected == int(Result::Valid)) {
        QCOMPARE(out, executable);
        QCOMPARE(VersionNote::readFromBytes(out), QStringLiteral("1.0.0.7"));
    } else {
        QVERIFY(out.isEmpty());
    }
}

void TestReleaseSignature::publicKeyForms_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("PEM") << kit->publicKeyPem() << int(Result::Valid);
    QTest::newRow("PEM on one line") << kit->publicKeyPem().simplified() << int(Result::Valid);
    QTest::newRow("raw base64") << kit->publicKeyRaw() << int(Result::Valid);
    QTest::newRow("empty") << QString() << int(Result::NoKey);
    QTest::newRow("not base64") << QStringLiteral("publisher key goes here") << int(Result::NoKey);
    QTest::newRow("31 bytes") << QString::fromLatin1(QByteArray(31, 'k').toBase64()) << int(Result::NoKey);
    QTest::newRow("broken PEM") << kit->publicKeyPem().replace(QStringLiteral("-----END"), QStringLiteral("--END"))
                                << int(Result::NoKey);
    QTest::newRow("key of another kind") << ReleaseKit("X25519").publicKeyPem() << int(Result::NoKey);
}

void TestReleaseSignature::publicKeyForms() {
    QFETCH(QString, key);
    QFETCH(int, expected);
    QCOMPARE(ReleaseSignature::isUsableKey(key), expected == int(Result::Valid));
    QCOMPARE(int(ReleaseSignature::verify(release, key)), expected);
}

void TestReleaseSignature::signReleaseRefuses_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no arguments") << QStringLiteral("none") << 2;
    QTest::newRow("already signed") << QStringLiteral("signed") << 1;
    QTest::newRow("not an Ed25519 key") << QStringLiteral("x25519") << 1;
    QTest::newRow("missing file") << QStringLiteral("missing") << 1;
}

void TestReleaseSignature::signReleaseRefuses() {
    QFETCH(QString, what);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("release"));
    const QByteArray before = what == QStringLiteral("signed") ? release : executable;
    if (what != QStringLiteral("missing")) writeWhole(file, before);
    ReleaseKit other("X25519");
    QStringList args;
    if (what != QStringLiteral("none"))
        args = {what == QStringLiteral("x25519") ? other.privateKeyPath() : kit->privateKeyPath(), file};
    QString output;
    QCOMPARE(kit->runSignRelease(args, &output), exitCode);
    QVERIFY(!output.isEmpty());
    if (what != QStringLiteral("missing")) QCOMPARE(readWhole(file), before);
}

void TestReleaseSignature::signedFileStillRuns() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Trelwick"));
    writeWhole(file, release);
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner);
    QProcess p;
    p.start(file, {});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("Trelwick stand-in"));
}

void TestReleaseSignature::replaceKeepsPermissions() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Trelwick"));
    const QString temp = dir.filePath(QStringLiteral("Trelwick.tmp~"));
    writeWhole(target, "old");
    const auto kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(target, kept));
    writeWhole(temp, "left over from an earlier run");
    QString error;
    QVERIFY2(Replacement::replace(target, temp, executable, &error), qPrintable(error));
    QCOMPARE(readWhole(target), executable);
    QVERIFY(!QFile::exists(temp));
    const auto perms =
        QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    QCOMPARE(perms, kept | QFileDevice::ExeOwner);
}

void TestReleaseSignature::replaceIgnoresLinkAtTemporaryName() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Trelwick"));
    const QString temp = dir.filePath(QStringLiteral("Trelwick.tmp~"));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    writeWhole(target, "old");
    writeWhole(victim, "not to be written");
    QVERIFY(QFile::link(victim, temp));
    QVERIFY(Replacement::replace(target, temp, executable));
    QCOMPARE(readWhole(victim), QByteArray("not to be written"));
    QCOMPARE(readWhole(target), executable);
}

void TestReleaseSignature::replaceFailureLeavesTarget_data() {
    QTest::addColumn<bool>("blockTemporary");
    QTest::newRow("temporary name taken by a folder") << true;
    QTest::newRow("target is a folder") << false;
}

void TestReleaseSignature::replaceFailureLeavesTarget() {
    QFETCH(bool, blockTemporary);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Trelwick"));
    const QString temp = dir.filePath(QStringLiteral("Trelwick.tmp~"));
    if (blockTemporary) {
        writeWhole(target, "old");
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Trelwick.tmp~/inside")));
    } else {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Trelwick/inside")));
    }
    QString error;
    QVERIFY(!Replacement::replace(target, temp, executable, &error));
    QVERIFY(!error.isEmpty());
    if (blockTemporary) {
        QCOMPARE(readWhole(target), QByteArray("old"));
    } else {
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(!QFile::exists(temp));
    }
}

QTEST_GUILESS_MAIN(TestReleaseSignature)
#include "tst_ReleaseSignature.moc"
