/*
 * Drives the main window through its two ways into the group administration and checks that both
 * end the same way. Each pass opens the window, adds a group in the nested dialog and closes both,
 * after which the group bar must show the new group.
 */
#include "common/Prompt.h"
#include "groups/GroupBar.h"
#include "groups/TfrmGroupAdmin.h"
#include "groups/TfrmGroupModi.h"
#include "shell/TfrmMain.h"
#include "support/TestFolder.h"

#include "ModalDriver.h"

#include <QSignalSpy>
#include <QtTest>

// The main window opens the group administration from its toolbar button and from the menu "操作".
class TestAdminFromMainWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { VERIFY_PROMPTS_USED(); }

    void buttonAndMenuOpenTheSameWindow() {
        TestFolder folder;
        TfrmMain w;
        w.show();
        QSignalSpy changed(w.groupBar, &GroupBar::groupChanged);
        const std::pair<const char*, std::function<void()>> ways[] = {
            {"按钮组", [&w] { w.AccountAdmin->click(); }},
            {"菜单组", [&w] { w.menu->AccountAdmin->trigger(); }},
        };
        for (const auto& [name, open] : ways) {
            const QString group = QString::fromUtf8(name);
            // Queued before open() because that call returns only once the window is closed. The
            // inner action is queued before AddClick for the same reason.
            whenModal<TfrmGroupAdmin>([group](TfrmGroupAdmin* admin) {
                whenModal<TfrmGroupModi>([group](TfrmGroupModi* d) {
                    d->GroupName->setText(group);
                    d->TrainNumber->setText(QStringLiteral("K1"));
                    d->nDate->setText(QStringLiteral("0101"));
                    d->OKClick();
                });
                admin->AddClick();
                admin->CloseClick();
            });
            open();
            // The group just added is the newest, so it becomes the selected one after the window
            // closes.
            QCOMPARE(w.groupBar->name(), group);
            QCOMPARE(w.groupBar->groupAdmin()->parentWidget(), &w);
        }
        QCOMPARE(w.groupBar->Grouplist->count(), 2);
        QCOMPARE(changed.count(), 2); // the passenger list reloads after each closing
    }
};

QTEST_MAIN(TestAdminFromMainWindow)
#include "tst_AdminFromMainWindow.moc"
