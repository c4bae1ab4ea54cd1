#pragma once
#include "areacodes/AreaCodeEntry.h"
#include "areacodes/TfrmSelectFrom.h"
#include "common/DebugMemo.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

// Acts on the next modal dialog of type T as soon as it is up, then makes sure it is gone, so a failing check
// inside never leaves the test waiting on a dialog.
template <class T> void whenModal(std::function<void(T&)> act) {
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (++*waited > 1000) poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        act(*dialog);
        if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    });
    poll->start(5);
}

// The area-code entry on a window of its own, beside a field the focus can move to; the table holds 010 北京 and
// 0755 深圳.
struct AreaFixture {
    AreaFixture() {
        folder.exec("insert into _AreaNumber(CodeID,Tagname) values('010','北京')");
        folder.exec("insert into _AreaNumber(CodeID,Tagname) values('0755','深圳')");
        auto* column = new QVBoxLayout(&window);
        entry = new AreaCodeEntry([this](const QString& c) { caption = c; }, &debug, &window);
        next = new QLineEdit(&window);
        column->addWidget(entry);
        column->addWidget(next);
    }

    qint64 count() { return folder.scalar("select count(*) from _AreaNumber"); }
    qint64 idOf(const QString& code) {
        return folder.scalar("select Uniqid from _AreaNumber where CodeID='" + code + "'");
    }

    TestFolder folder;
    DebugMemo debug;
    QString caption = QStringLiteral("直拨95105105");
    QWidget window;
    AreaCodeEntry* entry = nullptr;
    QLineEdit* next = nullptr;
};
