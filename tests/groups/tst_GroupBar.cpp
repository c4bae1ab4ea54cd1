/*
 * Tests the selector that decides which group the main window works on. GetGroupList() fills the
 * selector and four trip fields from the table, one item per group, and a pick moves them all to
 * the same index. The recording paths follow from the trimmed name of the selected group. Tests
 * insert rows directly, load the bar and compare its fields; groupChanged is watched to tell the
 * operator's picks from selections made by the program.
 */
#include "common/AppInfo.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "groups/GroupBar.h"
#include "groups/TfrmGroupAdmin.h"
#include "groups/TfrmGroupModi.h"
#include "support/TestFolder.h"

#include "ModalDriver.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The group selector and trip fields of the main window.
class TestGroupBar : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    // Released before the folder in cleanup(), as it reads the folder's data.
    std::unique_ptr<GroupBar> bar;

    // Inserts straight into the table, past the checks of the dialog, so that names and dates the
    // dialog might refuse can be tested too.
    void addGroup(int id, const QString& name, const QString& train = QStringLiteral("K1"),
                  const QString& date = QStringLiteral("101"), int from = 1, int to = 2) {
        // Quotes in the name are doubled to keep the statement whole. The date goes in without
        // quotes, so it must be digits; an empty one is stored as null.
        folder->exec(QStringLiteral("insert into _Group(Uniqid,GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                                    "values(%1,'%2','%3',%4,%5,%6)")
                         .arg(id)
                         .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''")), train,
                              date.isEmpty() ? QStringLiteral("null") : date)
                         .arg(from)
                         .arg(to));
    }
    // Lists the texts in display order, so that order and content are compared in one step.
    QStringList items(QComboBox* box) const {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out.append(box->itemText(i));
        return out;
    }
    // What the operator does: picks an item of the drop-down list.
    void pick(int index) {
        // Setting the index from code does not emit activated(), which Qt reserves for the user's
        // own choice, so the signal is sent by hand.
        bar->Grouplist->setCurrentIndex(index);
        emit bar->Grouplist->activated(index);
    }

private slots:
    void init() {
        folder = std::make_unique<TestFolder>();
        bar = std::make_unique<GroupBar>();
    }
    void cleanup() {
        VERIFY_PROMPTS_USED();
        bar.reset();
        folder.reset();
    }

    void newestFirstAndSelected() {
        // The ids go in as 3, 7, 5, so neither the order of insertion nor its reverse would pass
        // for newest first.
        addGroup(3, QStringLiteral("三"), QStringLiteral("K3"), QStringLiteral("303"), 3, 13);
        addGroup(7, QStringLiteral("七"), QStringLiteral("K7"), QStringLiteral("707"), 7, 17);
        addGroup(5, QStringLiteral("五"), QStringLiteral("K5"), QStringLiteral("505"), 5, 15);
        QSignalSpy changed(bar.get(), &GroupBar::groupChanged);
        bar->GetGroupList();
        QCOMPARE(items(bar->Grouplist), (QStringList{"七", "五", "三"}));
        // The item data carries the id, and value() returns it for the selected group.
        QCOMPARE(bar->Grouplist->itemData(1).toString(), QStringLiteral("5"));
        // Every trip field holds one item per group in the selector's order.
        QCOMPARE(items(bar->TrainNumber), (QStringList{"K7", "K5", "K3"}));
        QCOMPARE(items(bar->nDate), (QStringList{"0707", "0505", "0303"}));
        QCOMPARE(items(bar->nFromStation), (QStringList{"7", "5", "3"}));
        QCOMPARE(items(bar->nToStation), (QStringList{"17", "15", "13"}));
        QCOMPARE(bar->value(), QStringLiteral("7"));
        QCOMPARE(bar->name(), QStringLiteral("七"));
        QCOMPARE(bar->index(), 0);
        QCOMPARE(bar->trainNumber(), QStringLiteral("K7"));
        QCOMPARE(bar->date(), QStringLiteral("0707"));
        QCOMPARE(bar->fromStation(), QStringLiteral("7"));
        QCOMPARE(bar->toStation(), QStringLiteral("17"));
        QCOMPARE(changed.count(), 0); // selecting by program is no change of the operator's
    }

    void dateShownAsFourDigits_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three digits") << "305" << "0305";
        QTest::newRow("four digits") << "1231" << "1231";
        // addGroup() stores null for this row, so it covers a missing date rather than an empty
        // text.
        QTest::newRow("empty") << "" << "0000";
        // Longer numbers lose digits at the front: the last four of 12345 are 2345.
        QTest::newRow("five digits") << "12345" << "2345";
        QTest::newRow("zero") << "0" << "0000";
    }
    void dateShownAsFourDigits() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        addGroup(1, QStringLiteral("A"), QStringLiteral("K1"), stored);
        bar->GetGroupList();
        QCOMPARE(bar->date(), shown);
    }

    void pickKeepsFieldsAlignedAndFolderNeverNested() {
        // Blanks around the names must show up neither in name() nor in the folder.
        addGroup(1, QStringLiteral("  A  "), QStringLiteral("KA"));
        addGroup(2, QStringLiteral("B "), QStringLiteral("KB"));
        bar->GetGroupList();
        QSignalSpy changed(bar.get(), &GroupBar::groupChanged);
        const QString base = AppInfo::programFolder() + QStringLiteral("RecordSave/");
        // Index 1 is group A and index 0 is group B, the newer one. Going from A to B and back to
        // A would expose a folder built on top of the previous one, such as RecordSave/A/B/.
        const struct {
            int index;
            const char* name;
            const char* train;
        } steps[] = {{1, "A", "KA"}, {0, "B", "KB"}, {1, "A", "KA"}};
        for (const auto& s : steps) {
            pick(s.index);
            QCOMPARE(bar->name(), QString::fromLatin1(s.name));
            QCOMPARE(bar->trainNumber(), QString::fromLatin1(s.train));
            // The trip fields share the selector's index; if one stayed behind, it would show the
            // trip of another group.
            QCOMPARE(bar->TrainNumber->currentIndex(), s.index);
            QCOMPARE(bar->nToStation->currentIndex(), s.index);
            QCOMPARE(bar->recordFolder(), base + QString::fromLatin1(s.name) + QLatin1Char('/'));
            QCOMPARE(bar->tempRecordFile(), base + QString::fromLatin1(s.name) + QStringLiteral("/RecordWav.~tmp"));
        }
        // One signal per pick, none for loading the list.
        QCOMPARE(changed.count(), 3);
    }

    void sameNameSharesFolder() {
        addGroup(1, QStringLiteral("同名"));
        // The leading blank makes the stored names differ, but both trim to the same text and
        // therefore to one folder.
        addGroup(2, QStringLiteral(" 同名"));
        bar->GetGroupList();
        const QString first = bar->recordFolder();
        pick(1);
        QCOMPARE(bar->recordFolder(), first);
        QVERIFY(first.endsWith(QStringLiteral("RecordSave/同名/")));
    }

    void noGroupLeavesEverythingEmpty() {
        // Loads one group first, so that the second load has old items to remove.
        addGroup(1, QStringLiteral("A"));
        bar->GetGroupList();
        folder->exec(QStringLiteral("delete from _Group"));
        bar->GetGroupList();
        for (QComboBox* box : {bar->Grouplist, bar->TrainNumber, bar->nDate, bar->nFromStation, bar->nToStation}) {
            QCOMPARE(box->count(), 0);
            QCOMPARE(box->currentText(), QString());
        }
        QCOMPARE(bar->value(), QString());
        QCOMPARE(bar->name(), QString());
        // An empty combo box has index -1, so callers must check before using it as a position.
        QCOMPARE(bar->index(), -1);
        // Without a group the recording folder falls back to the base folder, unlike a refused
        // name, which gives an empty path.
        QCOMPARE(bar->recordFolder(), AppInfo::recordBaseFolder());
    }

    void unsafeNameHasNoRecordingPaths() {
        addGroup(1, QStringLiteral("安全"));
        // The newer group is selected on loading. Its name would lead out of RecordSave, so both
        // paths must come back empty.
        addGroup(2, QStringLiteral(" ../外面 "));
        bar->GetGroupList();
        QCOMPARE(bar->recordFolder(), QString());
        QCOMPARE(bar->tempRecordFile(), QString());
        // Only the operator's own pick tells; the start-up selection is told when a recording is attempted.
        QCOMPARE(Prompt::Test::shown().size(), 0);
        // An acceptable name restores the paths at once, and without a message.
        pick(1);
        QVERIFY(bar->recordFolder().endsWith(QStringLiteral("RecordSave/安全/")));
        QCOMPARE(Prompt::Test::shown().size(), 0);
        pick(0);
        QCOMPARE(bar->recordFolder(), QString());
        // Exactly one message over the whole test, and it quotes the trimmed name.
        QCOMPARE(Prompt::Test::texts(), QStringList{RecordingPaths::unsafeGroupMessage(QStringLiteral("../外面"))});
        QCOMPARE(Prompt::Test::shown().constLast().icon, Prompt::Icon::Warning);
        QCOMPARE(Prompt::Test::shown().constLast().title, QStringLiteral("提示"));
    }

    void administrationSelectsTheNewGroup() {
        addGroup(1, QStringLiteral("旧组"));
        bar->GetGroupList();
        QSignalSpy changed(bar.get(), &GroupBar::groupChanged);
        // The outer action runs inside AccountAdminClick(), the inner one inside AddClick(); each
        // is queued before the call that waits for its window.
        whenModal<TfrmGroupAdmin>([](TfrmGroupAdmin* admin) {
            whenModal<TfrmGroupModi>([](TfrmGroupModi* dlg) {
                dlg->GroupName->setText(QStringLiteral("新组"));
                dlg->TrainNumber->setText(QStringLiteral("Z9"));
                dlg->nDate->setText(QStringLiteral("0909"));
                dlg->OKClick();
            });
            admin->AddClick();
            admin->CloseClick();
        });
        bar->AccountAdminClick();
        // The bar reloads once the administration closes and moves from the old group to the
        // newest.
        QCOMPARE(items(bar->Grouplist), (QStringList{"新组", "旧组"}));
        QCOMPARE(bar->name(), QStringLiteral("新组"));
        QCOMPARE(bar->trainNumber(), QStringLiteral("Z9"));
        QCOMPARE(bar->date(), QStringLiteral("0909"));
        QVERIFY(bar->recordFolder().endsWith(QStringLiteral("RecordSave/新组/")));
        QCOMPARE(changed.count(), 1); // the passenger list follows
    }

    void administrationAfterDeletingTheSelectedGroup() {
        addGroup(1, QStringLiteral("一"));
        addGroup(2, QStringLiteral("二"));
        bar->GetGroupList();
        QCOMPARE(bar->name(), QStringLiteral("二"));
        Prompt::Test::answer(Prompt::Yes);
        whenModal<TfrmGroupAdmin>([](TfrmGroupAdmin* admin) {
            // Row 0 is the newest group, the very one selected in the bar.
            admin->RzListView->topLevelItem(0)->setSelected(true);
            admin->DelClick();
            admin->CloseClick();
        });
        bar->AccountAdminClick();
        // The deleted group cannot stay selected, so the bar falls back to the newest one left.
        QCOMPARE(bar->name(), QStringLiteral("一"));
        QCOMPARE(bar->value(), QStringLiteral("1"));
        // The same window serves every later opening.
        TfrmGroupAdmin* first = bar->groupAdmin();
        QCOMPARE(bar->groupAdmin(), first);
    }
};

QTEST_MAIN(TestGroupBar)
#include "tst_GroupBar.moc"
