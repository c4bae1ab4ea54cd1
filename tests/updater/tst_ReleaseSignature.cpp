/*
 * Checks the two halves of installing a release: verifying the signature trailer appended to an
 * executable, and swapping the new bytes into place. initTestCase() builds one executable and its
 * signed form, and the tests cut, flip or extend copies of those bytes to reach a particular
 * Result. The replacement tests work in temporary folders of their own, going through open, write
 * and commit in that order, then look at the target, its permissions and whatever else is left in
 * the folder.
 */
#include "ReleaseKit.h"

#include "common/VersionNote.h"
#include "updater/ReleaseSignature.h"
#include "updater/Replacement.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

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
    void replacementsAtOnceKeepApart();
    void replaceFollowsLink();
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
    // The trailer has a fixed size and goes after the executable, whose own bytes are not altered;
    // the offsets in verify_data() rest on this.
    QCOMPARE(release.size(), executable.size() + ReleaseSignature::TrailerSize);
}

void TestReleaseSignature::verify_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("expected");
    QTest::newRow("signed") << release << int(Result::Valid);
    QTest::newRow("unsigned") << executable << int(Result::NoTrailer);
    // Eight bytes, so the size minus TrailerSize would be negative; the size has to be settled
    // before a trailer is looked for.
    QTest::newRow("shorter than a trailer") << QByteArray("TRWLSIG1") << int(Result::NoTrailer);
    // A fresh ReleaseKit has a key pair of its own, so this trailer is well formed but made with a
    // key that kit's public key does not match.
    QTest::newRow("other publisher") << ReleaseKit().sign(executable) << int(Result::BadSignature);

    QByteArray tamperedBody = release;
    // One flipped bit in the executable leaves the trailer and its length field in agreement with
    // the file, so only the signature check can notice it.
    tamperedBody[100] = char(tamperedBody.at(100) ^ 1);
    QTest::newRow("executable changed") << tamperedBody << int(Result::BadSignature);
    QByteArray tamperedSignature = release;
    tamperedSignature[tamperedSignature.size() - 1] = char(tamperedSignature.back() ^ 1);
    QTest::newRow("signature changed") << tamperedSignature << int(Result::BadSignature);
    QByteArray wrongLength = release;
    // The length field starts 8 bytes into the trailer. With one bit changed it no longer agrees
    // with the number of bytes before the trailer, which counts as having no trailer, not as a bad
    // signature.
    wrongLength[release.size() - ReleaseSignature::TrailerSize + 8] =
        char(wrongLength.at(release.size() - ReleaseSignature::TrailerSize + 8) ^ 1);
    QTest::newRow("length field changed") << wrongLength << int(Result::NoTrailer);
    QTest::newRow("truncated") << release.chopped(1) << int(Result::NoTrailer);
    QTest::newRow("bytes after the trailer") << release + QByteArray("x") << int(Result::NoTrailer);
    // Here the trailer is whole and at the very end, but it records 10 bytes more than now precede
    // it.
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
        // Bytes that failed the check must not reach a caller that forgets to look at the result.
        QVERIFY(out.isEmpty());
    }
}

void TestReleaseSignature::publicKeyForms_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("PEM") << kit->publicKeyPem() << int(Result::Valid);
    // simplified() turns the line breaks into single spaces, so the key must be readable without
    // its line structure.
    QTest::newRow("PEM on one line") << kit->publicKeyPem().simplified() << int(Result::Valid);
    QTest::newRow("raw base64") << kit->publicKeyRaw() << int(Result::Valid);
    QTest::newRow("empty") << QString() << int(Result::NoKey);
    QTest::newRow("not base64") << QStringLiteral("publisher key goes here") << int(Result::NoKey);
    // An Ed25519 public key has 32 bytes. Both 31 and 32 bytes give 44 base64 characters, so the
    // decoded length has to be checked, not the length of the text.
    QTest::newRow("31 bytes") << QString::fromLatin1(QByteArray(31, 'k').toBase64()) << int(Result::NoKey);
    QTest::newRow("broken PEM") << kit->publicKeyPem().replace(QStringLiteral("-----END"), QStringLiteral("--END"))
                                << int(Result::NoKey);
    // An X25519 key is also 32 bytes long and its PEM is well formed, so the kind of key itself
    // must be looked at.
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
    // A refusal must leave the file byte for byte as it was; signing a signed file would otherwise
    // append a second trailer.
    if (what != QStringLiteral("missing")) QCOMPARE(readWhole(file), before);
}

void TestReleaseSignature::signedFileStillRuns() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Trelwick"));
    writeWhole(file, release);
    // Added here because a newly written file normally has no execute bit and could not be
    // started.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner);
    QProcess p;
    p.start(file, {});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput().trimmed(), QByteArray("Trelwick stand-in"));
}

namespace {
// Files of a folder other than the ones named, hidden ones included (temporary files left behind).
QStringList leftovers(const QString& folder, const QStringList& expected) {
    // Hidden catches names that begin with a dot, System catches links whose target is gone;
    // without them such a remnant would go unnoticed.
    QStringList out = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : expected)
        out.removeAll(name);
    return out;
}

// Stops at the first step that fails, so commit is not reached after a failed open or write. keep
// is the number of leading bytes that stay in the target.
bool putInPlace(Replacement& r, const QByteArray& bytes, qint64 keep, QString* error) {
    return r.open(error) && r.write(bytes.constData(), bytes.size()) && r.commit(keep, error);
}
} // namespace

void TestReleaseSignature::replaceKeepsPermissions() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Trelwick"));
    writeWhole(target, "old");
    // This is 0640, with no execute bit; the replacement must come out as 0740, the old
    // permissions plus execute for the owner.
    const auto kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(target, kept));
    Replacement r(target);
    QString error;
    // The whole release is written; the executable before its trailer is what stays.
    QVERIFY2(putInPlace(r, release, executable.size(), &error), qPrintable(error));
    QCOMPARE(readWhole(target), executable);
    QCOMPARE(leftovers(dir.path(), {QStringLiteral("Trelwick")}), QStringList());
    // Qt also reports the rights of the current user, which repeat the owner's here; they are
    // masked out because kept does not name them.
    const auto perms =
        QFile::permissions(target) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    QCOMPARE(perms, kept | QFileDevice::ExeOwner);
}

void TestReleaseSignature::replacementsAtOnceKeepApart() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Trelwick"));
    writeWhole(target, "old");
    // A file or link at the old fixed temporary name is none of our business.
    const QString victim = dir.filePath(QStringLiteral("victim"));
    writeWhole(victim, "not to be written");
    QVERIFY(QFile::link(victim, dir.filePath(QStringLiteral("Trelwick.tmp~"))));
    auto first = std::make_unique<Replacement>(target);
    auto second = std::make_unique<Replacement>(target);
    QVERIFY(first->open());
    QVERIFY(second->open());
    QVERIFY(first->temporaryPath() != second->temporaryPath());
    QVERIFY(first->write("first", 5));
    QVERIFY(second->write("second", 6));
    QVERIFY(second->commit(6));
    QCOMPARE(readWhole(target), QByteArray("second"));
    // The second run's success leaves the first one's half-written file alone, and vice versa.
    QCOMPARE(readWhole(first->temporaryPath()), QByteArray("first"));
    // Destroying a Replacement that was not committed removes its temporary file and leaves the
    // target alone.
    first.reset();
    QCOMPARE(readWhole(target), QByteArray("second"));
    QCOMPARE(readWhole(victim), QByteArray("not to be written"));
    QCOMPARE(
        leftovers(dir.path(), {QStringLiteral("Trelwick"), QStringLiteral("victim"), QStringLiteral("Trelwick.tmp~")}),
        QStringList());
}

void TestReleaseSignature::replaceFollowsLink() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("versions")));
    const QString real = dir.filePath(QStringLiteral("versions/Trelwick-1.0.0.5"));
    const QString link = dir.filePath(QStringLiteral("Trelwick"));
    writeWhole(real, "old");
    QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The link text is relative, so it has to be resolved from the folder that holds the link and
    // not from the working directory.
    QVERIFY(::symlink("versions/Trelwick-1.0.0.5", QFile::encodeName(link).constData()) == 0);
    Replacement r(link);
    QString error;
    QVERIFY2(putInPlace(r, executable, executable.size(), &error), qPrintable(error));
    QCOMPARE(r.destination(), QFileInfo(real).canonicalFilePath());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFile::symLinkTarget(link), QFileInfo(real).canonicalFilePath());
    QCOMPARE(readWhole(real), executable);
    QCOMPARE(readWhole(link), executable);
    QCOMPARE(leftovers(dir.filePath(QStringLiteral("versions")), {QStringLiteral("Trelwick-1.0.0.5")}), QStringList());
}

void TestReleaseSignature::replaceFailureLeavesTarget_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("target is a folder") << "folder";
    QTest::newRow("link names nothing") << "dangling";
    QTest::newRow("link names a folder") << "link to folder";
    QTest::newRow("cut longer than written") << "too long";
}

void TestReleaseSignature::replaceFailureLeavesTarget() {
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Trelwick"));
    QStringList expected{QStringLiteral("Trelwick")};
    if (how == QStringLiteral("folder")) QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Trelwick/inside")));
    if (how == QStringLiteral("dangling")) QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), target));
    if (how == QStringLiteral("link to folder")) {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), target));
        expected << QStringLiteral("elsewhere");
    }
    if (how == QStringLiteral("too long")) writeWhole(target, "old");
    const QFileInfo before(target);
    {
        // The inner scope destroys r before the folder is searched, so its cleanup has already
        // run.
        Replacement r(target);
        QString error;
        // One byte more than was written is asked for, which alone makes the "too long" case fail;
        // in the other cases the target itself stands in the way.
        QVERIFY(!putInPlace(r, executable, executable.size() + 1, &error));
        QVERIFY(!error.isEmpty());
    }
    QCOMPARE(QFileInfo(target).isSymLink(), before.isSymLink());
    QCOMPARE(QFileInfo(target).isDir(), before.isDir());
    if (how == QStringLiteral("too long")) QCOMPARE(readWhole(target), QByteArray("old"));
    QCOMPARE(leftovers(dir.path(), expected), QStringList());
    if (how == QStringLiteral("link to folder"))
        QCOMPARE(leftovers(dir.filePath(QStringLiteral("elsewhere")), {}), QStringList());
}

QTEST_GUILESS_MAIN(TestReleaseSignature)
#include "tst_ReleaseSignature.moc"
