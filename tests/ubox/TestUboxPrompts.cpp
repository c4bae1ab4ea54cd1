// What the practice line says, as the speech engine will read it: every piece in pinyin that the Mandarin voice takes
// as Mandarin syllables with their tones, never switching to English (as the plain voice does for characters it
// lacks, reading 订 as "ding four").
#include "Prompts.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace ubox;

class TestUboxPrompts : public QObject {
    Q_OBJECT

    // espeak-ng's phonemes for the text in the pinyin voice; a language switch shows as "(en)".
    static QString phonemes(const QString& voice, const QString& text) {
        QProcess p;
        p.start(QStringLiteral("espeak-ng"),
                {QStringLiteral("-q"), QStringLiteral("-x"), QStringLiteral("-v"), voice, text});
        if (!p.waitForFinished(20000) || p.exitCode() != 0) return QStringLiteral("<espeak-ng failed>");
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void everyPieceIsMandarinSyllablesWithTones() {
        const QRegularExpression syllable(QStringLiteral("^[a-z]+[1-5]$"));
        const std::vector<Words> all = Prompts::all();
        QVERIFY(all.size() > 50);
        QStringList pinyin;
        for (const Words& w : all) {
            QVERIFY2(!w.text.empty(), w.pinyin.c_str());
            const QString said = QString::fromStdString(w.pinyin);
            // Every syllable carries its tone, so the voice never guesses one.
            for (QString s : said.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                s.remove(QRegularExpression(QStringLiteral("[,.]$")));
                QVERIFY2(syllable.match(s).hasMatch(),
                         qPrintable(QString::fromStdString(w.text) + QStringLiteral(": ") + s));
            }
            pinyin.append(said);
        }
        // One run for all of them: each on its own line.
        const QString out = phonemes(QStringLiteral("cmn-latn-pinyin"), pinyin.join(QStringLiteral(".\n")));
        QVERIFY2(!out.contains(QStringLiteral("<espeak-ng failed>")), "espeak-ng is not installed or failed");
        QVERIFY2(!out.isEmpty(), "no phonemes");
        QVERIFY2(!out.contains(QStringLiteral("(en")), qPrintable(out));
        // And the check sees English when it is there: the characters themselves in the plain voice.
        QVERIFY(phonemes(QStringLiteral("cmn"), QStringLiteral("订票")).contains(QStringLiteral("(en")));
    }

    void piecesByCharacter() {
        QCOMPARE(QString::fromStdString(Prompts::character('1').pinyin), QStringLiteral("yao1"));
        QCOMPARE(QString::fromStdString(Prompts::character('*').pinyin), QStringLiteral("xing1 hao4"));
        QCOMPARE(QString::fromStdString(Prompts::character('e').pinyin), QStringLiteral("yi4"));
        QCOMPARE(QString::fromStdString(Prompts::passenger(3).text), QStringLiteral("第3位乘客，请按1。"));
        QVERIFY(QString::fromStdString(Prompts::passenger(3).pinyin).startsWith(QStringLiteral("di4 san1 wei4")));
    }
};

QTEST_GUILESS_MAIN(TestUboxPrompts)
#include "TestUboxPrompts.moc"
