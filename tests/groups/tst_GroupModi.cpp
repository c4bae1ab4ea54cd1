/*
 * Fills in the group dialog, presses its buttons or keys, and checks the prompts, the dialog's
 * result, the keyboard focus and what _Group and the recording folders hold afterwards. The
 * dialog's Tag decides what a save does: 0 adds a group, a Uniqid changes that group. Some tests
 * call OKClick directly, others click or run the dialog modally through whenModal, which has to be
 * armed before exec() because exec() blocks. Tests that look at the focus call showActive() first.
 * Each test and data row starts with an empty folder and a new dialog.
 */
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/Settings.h"
#include "datastore/Connection.h"
#include "groups/TfrmGroupModi.h"
#include "support/TestFolder.h"

#include "ModalDriver.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

// The group dialog: validation, duplicate test, the statements it writes, station boxes, keys.
class TestGroupModi : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    // Declared after folder, so it is destroyed before the folder it works on.
    std::unique_ptr<TfrmGroupModi> dlg;

    // Sets the texts without key events, so a test can bring in text that might not be typable.
    // The stations keep their values.
    void fill(const QString& name, const QString& train, const QString& date) {
        dlg->GroupName->setText(name);
        dlg->TrainNumber->setText(train);
        dlg->nDate->setText(date);
    }
    // Shown and active, as the operator has it, so focus can be checked.
    void showActive() {
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        // Activation arrives asynchronously from the window system, and
        // QApplication::focusWidget() is only meaningful once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    }
    qint64 groups() { return folder->scalar(QStringLiteral("select count(*) from _Group")); }

private slots:
    void init() {
        folder = std::make_unique<TestFolder>();
        dlg = std::make_unique<TfrmGroupModi>();
    }
    // The dialog goes before the folder, the reverse of init().
    void cleanup() {
        VERIFY_PROMPTS_USED();
        dlg.reset();
        folder.reset();
    }

    void refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("train");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        // The objectName of the field that must have the focus after the refusal.
        QTest::addColumn<QString>("field");
        const QString noName = QStringLiteral("请输入分组名称.");
        const QString noTrain = QStringLiteral("请输入车次.");
        const QString noDate = QStringLiteral("请输入日期.");
        const QString badDate = QStringLiteral("输入日期格式不正确,要求必须是4位数字形式.");
        // Each row spoils one field and keeps the other two valid, so only one message can be the
        // right one.
        QTest::newRow("empty name") << "" << "K1" << "0305" << noName << "_GroupName";
        QTest::newRow("blank name") << "   " << "K1" << "0305" << noName << "_GroupName";
        QTest::newRow("empty train") << "A" << "" << "0305" << noTrain << "_TrainNumber";
        QTest::newRow("blank train") << "A" << "  " << "0305" << noTrain << "_TrainNumber";
        QTest::newRow("empty date") << "A" << "K1" << "" << noDate << "_nDate";
        QTest::newRow("blank date") << "A" << "K1" << "    " << noDate << "_nDate";
        // Too short is a matter of form, not of a missing date: the message is badDate, not
        // noDate.
        QTest::newRow("three digits") << "A" << "K1" << "305" << badDate << "_nDate";
        QTest::newRow("point") << "A" << "K1" << "12.5" << badDate << "_nDate";
        QTest::newRow("letter") << "A" << "K1" << "a123" << badDate << "_nDate";
        // Four characters, but one is a blank, so it counts as badly formed just like "305".
        QTest::newRow("leading blank") << "A" << "K1" << " 305" << badDate << "_nDate";
        // These are digits to Unicode, and QChar::isDigit() would take them; the dialog must
        // accept ASCII digits only.
        QTest::newRow("full-width digits") << "A" << "K1" << "０３０５" << badDate << "_nDate";
        // Four digits that name no day: the form is said.
        const auto noDay = [](const char* d) {
            // The message repeats the typed date, so each row expects its own text.
            return QStringLiteral("日期“%1”不是一年中的某一天，请输入月日四位数字，例如 0305。").arg(QLatin1String(d));
        };
        // Covers months 00, 13 and beyond, day 00, and the day after the end of a month. 0230 is
        // refused here while 0229 is accepted in realDaysAccepted.
        for (const char* d : {"2027", "1332", "0000", "0001", "0100", "1301", "0230", "0431", "0631", "0931", "1131",
                              "0132", "1232", "9999"})
            QTest::newRow(d) << "A"
                             << "K1" << d << noDay(d) << "_nDate";
        // A name that would lead the recording folder out of RecordSave/.
        for (const char* unsafe : {"a/b", "a\\b", ".", "..", " .. "})
            QTest::newRow(unsafe) << unsafe << "K1" << "0305"
                                  << RecordingPaths::unsafeGroupMessage(QString::fromUtf8(unsafe).trimmed())
                                  << "_GroupName";
        // Longer than a folder name can be: refused where it is typed, the limit said.
        const QString tooLong(10000, QChar(0x540D));
        // Has a row name of its own, as the text itself would be unusable as one in the report.
        QTest::newRow("10,000 characters") << tooLong << "K1"
                                           << "0305" << RecordingPaths::unsafeGroupMessage(tooLong) << "_GroupName";
    }
    void refused() {
        QFETCH(QString, name);
        QFETCH(QString, train);
        QFETCH(QString, date);
        QFETCH(QString, message);
        QFETCH(QString, field);
        showActive();
        // Puts the focus on a button first, so that finding it on the field afterwards proves that
        // OKClick moved it.
        dlg->OK->setFocus();
        fill(name, train, date);
        dlg->OKClick();
        // Compares the whole list: exactly one message, even though several checks run on each
        // save.
        QCOMPARE(Prompt::Test::texts(), QStringList{message});
        QCOMPARE(Prompt::Test::shown().constFirst().icon, Prompt::Icon::Warning);
        QCOMPARE(Prompt::Test::shown().constFirst().title, QStringLiteral("提示"));
        QVERIFY(dlg->isVisible());
        // 0 is also the value of QDialog::Rejected, so the visibility check before it is what
        // shows that the dialog did not close.
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(QApplication::focusWidget()->objectName(), field);
        QCOMPARE(groups(), 0);
    }

    // Every day of a leap year is taken, its first and last of each month included.
    void realDaysAccepted_data() {
        QTest::addColumn<QString>("date");
        // No year is typed, so 0229 has to be accepted at all times.
        for (const char* d : {"0101", "0131", "0228", "0229", "0301", "0430", "0630", "0731", "0831", "0930", "1031",
                              "1130", "1201", "1231"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    void realDaysAccepted() {
        QFETCH(QString, date);
        fill(QStringLiteral("A"), QStringLiteral("K1"), date);
        dlg->OKClick();
        QCOMPARE(Prompt::Test::texts(), QStringList{});
        // The dialog was never shown; accepting it still sets the result.
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(groups(), 1);
    }

    void addStoresTrimmedTextsAndTheDateAsNumber() {

        // typeof() in the query below is a function of SQLite.
        FILE_ENGINE_ONLY();
        fill(QStringLiteral("  A  "), QStringLiteral(" K1 "), QStringLiteral("0305"));
        dlg->nFromStation->setValue(3);
        // 50 is the highest station the box takes, so the upper end has to reach the table
        // unchanged.
        dlg->nToStation->setValue(50);
        // 0 means a new group; changeWithoutRenamingIsAllowed sets a Uniqid here instead.
        dlg->Tag = 0;
        dlg->OKClick();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // typeof shows that the date is stored as an integer and not as text: "0305" becomes 305.
        QCOMPARE(folder->text(QStringLiteral("select GroupName||'|'||TrainNumber||'|'||nDate||'|'||nFromStation||'|'||"
                                             "nToStation||'|'||typeof(nDate) from _Group")),
                 QStringLiteral("A|K1|305|3|50|integer"));
    }

    void duplicateRefused_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("typed");
        // The name as the message must show it: trimmed, with its apostrophes neither doubled nor
        // merged. "it''s" has two of its own and must keep both.
        QTest::addColumn<QString>("quoted");
        QTest::newRow("same name") << "A" << "A" << "A";
        QTest::newRow("blanks around") << "A" << "  A " << "A";
        QTest::newRow("apostrophe") << "O'Brien" << "O'Brien" << "O'Brien";
        QTest::newRow("two apostrophes") << "it''s" << " it''s" << "it''s";
    }
    void duplicateRefused() {
        QFETCH(QString, existing);
        QFETCH(QString, typed);
        QFETCH(QString, quoted);
        // The first save goes through the dialog too, so the existing name has taken the same path
        // into the table as the typed one.
        fill(existing, QStringLiteral("K1"), QStringLiteral("0101"));
        dlg->OKClick();
        QCOMPARE(folder->text(QStringLiteral("select GroupName from _Group")), existing); // stored as typed, once
        // Shown only now, because accepting the first save hides the dialog.
        showActive();
        // Clears the Accepted left by the first save; otherwise the check for 0 below would fail
        // although the second save was refused.
        dlg->setResult(0);
        fill(typed, QStringLiteral("K2"), QStringLiteral("0202"));
        dlg->OKClick();
        QCOMPARE(Prompt::Test::texts(),
                 QStringList{QStringLiteral("分组名称:\"") + quoted + QStringLiteral("\" 已存在,请重新输入.")});
        QCOMPARE(QApplication::focusWidget(), dlg->GroupName);
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(groups(), 1);
    }

    void changeWithoutRenamingIsAllowed() {
        folder->exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                                    "values('A','K1',101,1,2),('B','K2',202,3,4)"));
        const qint64 a = folder->scalar(QStringLiteral("select Uniqid from _Group where GroupName='A'"));
        // With a Uniqid in Tag the save updates that row, and the duplicate test must not count
        // the row's own name.
        dlg->Tag = a;
        fill(QStringLiteral("A"), QStringLiteral("T8"), QStringLiteral("1130"));
        dlg->nFromStation->setValue(9);
        dlg->OKClick();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(folder->text(QStringLiteral("select TrainNumber||'|'||nDate||'|'||nFromStation from _Group where "
                                             "Uniqid=%1")
                                  .arg(a)),
                 QStringLiteral("T8|1130|9"));
        // The other group must be untouched, which shows that the update is limited to the row in
        // Tag.
        QCOMPARE(folder->text(QStringLiteral("select TrainNumber from _Group where GroupName='B'")),
                 QStringLiteral("K2"));

        // Renaming it to the other group's name is refused and changes nothing.
        dlg->setResult(0);
        // The train is changed as well, so a partial update would show up as T9 in the check
        // below.
        fill(QStringLiteral("B"), QStringLiteral("T9"), QStringLiteral("1130"));
        dlg->OKClick();
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("分组名称:\"B\" 已存在,请重新输入.")});
        QCOMPARE(folder->text(QStringLiteral("select GroupName||TrainNumber from _Group where Uniqid=%1").arg(a)),
                 QStringLiteral("AT8"));
    }

    // Renaming a group moves its recording folder with it; a folder of the new name already there refuses the
    // rename; a failing statement leaves both the database and the folder as they were, and so does a commit that
    // fails after the folder has moved (another reader holds the file): the folder is moved back. With an office
    // share set, the group's folder there follows too, both or neither.
    void renameMovesRecordings_data() {
        // Each row sets at most one of the three failures; share is independent of them.
        QTest::addColumn<bool>("newFolderExists");
        QTest::addColumn<bool>("statementFails");
        QTest::addColumn<bool>("commitFails");
        QTest::addColumn<bool>("share");
        QTest::newRow("moved") << false << false << false << false;
        QTest::newRow("refused on a clash") << true << false << false << false;
        QTest::newRow("failing statement") << false << true << false << false;
        QTest::newRow("failing commit") << false << false << true << false;
        QTest::newRow("moved with the share") << false << false << false << true;
        QTest::newRow("failing commit with the share") << false << false << true << true;
    }
    void renameMovesRecordings() {
        FILE_ENGINE_ONLY();
        QFETCH(bool, newFolderExists);
        QFETCH(bool, statementFails);
        QFETCH(bool, commitFails);
        QFETCH(bool, share);
        QString oldShared, newShared;
        if (share) {
            // Set before the shared paths are asked for, since they depend on this setting.
            QVERIFY(Settings().setValue(RecordingPaths::SharedFolderKey, folder->path() + QStringLiteral("office")));
            oldShared = RecordingPaths::sharedGroupFolder(QStringLiteral("春运一组"));
            newShared = RecordingPaths::sharedGroupFolder(QStringLiteral("春运二组"));
            QVERIFY(QDir().mkpath(oldShared));
            // Local to this block, so the file is closed when the block ends and no open handle
            // stands in the way of the move.
            QFile other(oldShared + "S1.wav");
            QVERIFY(other.open(QIODevice::WriteOnly));
        }
        folder->exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                                    "values('春运一组','K1',101,1,2)"));
        // No condition needed: the table holds only the group just inserted.
        const qint64 id = folder->scalar(QStringLiteral("select Uniqid from _Group"));
        const QString oldFolder = RecordingPaths::groupFolder(QStringLiteral("春运一组"));
        const QString newFolder = RecordingPaths::groupFolder(QStringLiteral("春运二组"));
        QVERIFY(QDir().mkpath(oldFolder));
        QFile rec(oldFolder + "E1.wav");
        QVERIFY(rec.open(QIODevice::WriteOnly));
        // Closed before the rename, as Windows does not move a folder with an open file in it.
        rec.close();
        // Empty on purpose: the mere existence of the target folder must refuse the rename.
        if (newFolderExists) QVERIFY(QDir().mkpath(newFolder));
        if (statementFails)
            folder->exec(QStringLiteral("create trigger refuse before update on _Group begin select raise(abort, "
                                        "'disk is full'); end"));
        // A reader in the middle of a transaction: the rename's statement runs, its commit cannot.
        std::unique_ptr<Connection> reader;
        if (commitFails) {
            // A second connection to the same file, because locks of the dialog's own connection
            // would not block its commit.
            reader = Connection::open(folder->databasePath(), folder->password());
            // In SQLite a plain begin takes no lock yet; the select takes the read lock, and the
            // open transaction keeps it until the rollback below.
            reader->exec(QStringLiteral("begin; select count(*) from _Group;"));
        }
        dlg->Tag = id;
        // The blanks must not reach the table or the folder name; the checks expect the trimmed
        // name.
        fill(QStringLiteral(" 春运二组 "), QStringLiteral("K1"), QStringLiteral("0101"));
        dlg->OK->click();
        // Ends the read lock before the checks, whose queries should not depend on it.
        if (reader) reader->exec(QStringLiteral("rollback"));
        // The rename holds only if none of the failures was arranged. The checks below use this
        // one value, so table, folder and share must agree.
        const bool renamed = !newFolderExists && !statementFails && !commitFails;
        QCOMPARE(folder->text(QStringLiteral("select GroupName from _Group")),
                 renamed ? QStringLiteral("春运二组") : QStringLiteral("春运一组"));
        QCOMPARE(QFile::exists(oldFolder + "E1.wav"), !renamed);
        // Looks for the file and not the folder, since in the clash case the new folder exists
        // without the recording.
        QCOMPARE(QFile::exists(newFolder + "E1.wav"), renamed);
        // After a successful rename the old folder itself must be gone, not just emptied.
        QCOMPARE(QFileInfo::exists(oldFolder), !renamed);
        if (share) {
            QCOMPARE(QFile::exists(oldShared + "S1.wav"), !renamed);
            QCOMPARE(QFile::exists(newShared + "S1.wav"), renamed);
        }
        // A refused or failed rename never sets a result, so it keeps the initial 0.
        QCOMPARE(dlg->result(), renamed ? int(QDialog::Accepted) : 0);
        if (newFolderExists)
            QCOMPARE(Prompt::Test::texts(),
                     QStringList{"录音文件夹\"" + QDir::cleanPath(newFolder) +
                                 "\"已存在，分组不能改名为\"春运二组\"，以免混入其他分组的录音。"});
        else if (statementFails)
            QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("disk is full")});
        else if (commitFails)
            // Only the commit waits for the reader (the statement itself runs beside it); the operator is told in
            // the program's words, not the engine's.
            QCOMPARE(Prompt::Test::texts(),
                     QStringList{QStringLiteral("数据库文件正被另一个程序使用，本次操作没有完成，请稍后再试。")});
        else
            QCOMPARE(Prompt::Test::texts(), QStringList{});
    }

    void stationCoercedOnLeaving_data() {
        // The accepted range is 1 to 50. Text out of range goes to the nearer end, and text
        // without a usable number becomes 1.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("above range") << "99" << 50;
        QTest::newRow("highest") << "50" << 50;
        QTest::newRow("one past") << "51" << 50;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("lone sign") << "+" << 1;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("negative") << "-5" << 1;
        QTest::newRow("sign inside") << "1-2" << 1;
        // Too large even for a 64-bit integer. It must still count as above the range and give 50,
        // not 1 like text that is no number.
        QTest::newRow("huge") << "99999999999999999999999" << 50;
        QTest::newRow("letters refused while typing") << "a1b2" << 12;
    }
    void stationCoercedOnLeaving() {
        QFETCH(QString, typed);
        QFETCH(int, value);
        showActive();
        for (StationSpinEdit* spin : {dlg->nFromStation, dlg->nToStation}) {
            // 25 is in range and is no row's expected value, so a box that kept its old number
            // would be noticed.
            spin->setValue(25);
            spin->setFocus();
            spin->selectAll();
            // Needed for the "empty" row: typing nothing would leave the selected 25 in place.
            QTest::keyClick(spin, Qt::Key_Delete);
            QTest::keyClicks(spin, typed);
            // Moving the focus away is what triggers the correction; until then the box keeps the
            // text as typed.
            dlg->GroupName->setFocus();
            QCOMPARE(spin->value(), value);
            // The shown text must follow the value, so "007" has to read "7" afterwards.
            QCOMPARE(spin->text(), QString::number(value));
        }
    }

    void stationStillInTheFieldIsCoercedWhenSaving() {
        showActive();
        fill(QStringLiteral("A"), QStringLiteral("K1"), QStringLiteral("0101"));
        dlg->nToStation->setFocus();
        dlg->nToStation->selectAll();
        // The focus stays in the box, so no leaving corrects the 77. OKClick has to do it before
        // writing, and 50 is stored.
        QTest::keyClicks(dlg->nToStation, QStringLiteral("77"));
        dlg->OKClick();
        QCOMPARE(folder->scalar(QStringLiteral("select nToStation from _Group")), 50);
    }

    void enterMovesToTheNextField() {
        showActive();
        // The expected path of Enter. The loop stops before the last entry, so Enter is never
        // pressed on 确认 here.
        const QList<QWidget*> order{dlg->GroupName,    dlg->TrainNumber, dlg->nDate,
                                    dlg->nFromStation, dlg->nToStation,  dlg->OK};
        for (int i = 0; i + 1 < order.size(); ++i) {
            order[i]->setFocus();
            // Sent to whichever widget really has the focus, as a composite field may hand it to a
            // child.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            QWidget* now = QApplication::focusWidget();
            // For the same reason a child of the expected field is accepted as well.
            QVERIFY2(now == order[i + 1] || now->parentWidget() == order[i + 1],
                     qPrintable(order[i]->objectName() + QStringLiteral(" -> ") + now->objectName()));
        }
        QVERIFY(dlg->isVisible()); // Enter never saves
        QCOMPARE(groups(), 0);
    }

    // Enter on a focused button presses it: "确认" saves (or says what is missing), "取消" cancels.
    void enterOnAFocusedButtonPressesIt() {
        // The date is left out so that the first Enter on 确认 is refused; the second press follows
        // once it is filled in.
        fill(QStringLiteral("A"), QStringLiteral("K1"), QString());
        // Armed before exec(), which returns only after the function has closed the dialog.
        whenModal<TfrmGroupModi>([](TfrmGroupModi* d) {
            d->OK->setFocus();
            QTest::keyClick(d->OK, Qt::Key_Return);
            QVERIFY(d->isVisible()); // pressed, and refused for the missing date
            // The refusal moved the focus to the date, so 确认 has to be focused again before the
            // next press.
            QCOMPARE(d->focusWidget(), d->nDate);
            d->nDate->setText(QStringLiteral("0101"));
            d->OK->setFocus();
            // The Enter key of the numeric keypad is a key code of its own in Qt and must work
            // like Return.
            QTest::keyClick(d->OK, Qt::Key_Enter, Qt::KeypadModifier);
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(dlg->exec(), int(QDialog::Accepted));
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("请输入日期.")});
        QCOMPARE(groups(), 1);
        // The same dialog runs a second time; exec() resets the result, so the earlier Accepted
        // does not carry over.
        whenModal<TfrmGroupModi>([](TfrmGroupModi* d) {
            d->Cancle->setFocus();
            QTest::keyClick(d->Cancle, Qt::Key_Return);
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(dlg->exec(), int(QDialog::Rejected));
    }

    void escapeCancels() {
        // Everything is valid, so an empty table at the end is owed to the cancelling and not to a
        // refusal.
        fill(QStringLiteral("A"), QStringLiteral("K1"), QStringLiteral("0101"));
        whenModal<TfrmGroupModi>([](TfrmGroupModi* d) {
            QCOMPARE(d->focusWidget(), d->GroupName); // the dialog opens on the name
            QTest::keyClick(d->GroupName, Qt::Key_Escape);
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(dlg->exec(), int(QDialog::Rejected));
        // The second round leaves by the 取消 button and must end with the same result as Escape.
        whenModal<TfrmGroupModi>([](TfrmGroupModi* d) {
            d->Cancle->click();
            QVERIFY(!d->isVisible());
        });
        QCOMPARE(dlg->exec(), int(QDialog::Rejected));
        QCOMPARE(groups(), 0);
    }

    void databaseErrorKeepsTheDialogOpen() {

        // The trigger uses raise(abort, ...), which belongs to SQLite.
        FILE_ENGINE_ONLY();
        // The input is valid, so the failure comes from the insert itself, after the dialog's own
        // checks have passed.
        folder->exec(QStringLiteral("create trigger refuse before insert on _Group begin select raise(abort, "
                                    "'disk is full'); end"));
        fill(QStringLiteral("A"), QStringLiteral("K1"), QStringLiteral("0101"));
        showActive();
        dlg->OK->click();
        QCOMPARE(Prompt::Test::texts(), QStringList{QStringLiteral("disk is full")});
        // A database error has the title 错误, while refused input in refused() has 提示.
        QCOMPARE(Prompt::Test::shown().constFirst().title, QStringLiteral("错误"));
        QVERIFY(dlg->isVisible());
        // The dialog stays open with no result, so the operator keeps the typed texts and can try
        // again.
        QCOMPARE(dlg->result(), 0);
    }
};

// The dialog tests need a QApplication, which this main() creates; the .moc include belongs to the
// Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(TestGroupModi)
#include "tst_GroupModi.moc"
