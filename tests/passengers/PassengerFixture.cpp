/*
 * Gives the passenger tests one group with a recording folder and a window that holds the
 * passenger panel, its progress panel and the group selector. The constructor needs the row first,
 * because its Uniqid goes into the group handed to the panel. The other methods add rows and
 * recordings, reload and select in the panel, and read back or break the table.
 */
#include "PassengerFixture.h"

#include "common/RecordingPaths.h"
#include "datastore/SqlText.h"
#include "passengers/PassengerImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>

PassengerFixture::PassengerFixture() {
    folder.exec(QStringLiteral("insert into _Group(GroupName,TrainNumber,nDate,nFromStation,nToStation) "
                               "values('一团','K1',305,1,2)"));
    // The row just inserted has the highest Uniqid, so max() finds it.
    groupId = folder.scalar(QStringLiteral("select max(Uniqid) from _Group"));
    group.id = QString::number(groupId);
    group.groupName = QStringLiteral("一团");
    group.folder = RecordingPaths::groupFolder(group.groupName);
    // Made here because opening a file for writing does not create its folder.
    QDir().mkpath(group.folder);
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
    auto* row = new QHBoxLayout(window.get());
    // The window is the parent and owner of the widgets made here; their plain pointers are valid
    // as long as it lives.
    selector = new QComboBox(window.get());
    selector->setObjectName(QStringLiteral("_Grouplist"));
    row->addWidget(selector);
    progress = new ProcessPanel(window.get());
    panel = new PassengerPanel(group, *progress, window.get());
    row->addWidget(panel, 1);
    panel->importer().setGroupSelector(selector);
}

// Destroys the panel while the other members still exist, whatever order they are declared in.
PassengerFixture::~PassengerFixture() { window.reset(); }

// A negative group means the fixture's own. The parameter hides the member of the same name.
qint64 PassengerFixture::addPassenger(const QString& seq, const QString& name, const QString& card, int status,
                                      const QString& orderId, const QString& remark, qint64 group) {
    folder.exec(QStringLiteral("insert into _Customer(Seq,CustomerName,CardID,uGroup,Status,OrderID,Remark) "
                               "values(%1,%2,%3,%4,%5,%6,%7)")
                    .arg(SqlText::literal(seq), SqlText::literal(name), SqlText::literal(card))
                    .arg(group < 0 ? groupId : group)
                    .arg(status)
                    .arg(SqlText::literal(orderId), SqlText::literal(remark)));
    return folder.scalar(QStringLiteral("select max(Uniqid) from _Customer"));
}

// The order number is also the content, so a moved or copied recording can still be recognised.
void PassengerFixture::touchRecording(const QString& orderId) {
    QFile f(group.folder + orderId + QStringLiteral(".wav"));
    f.open(QIODevice::WriteOnly);
    f.write(orderId.toUtf8());
}

bool PassengerFixture::recordingExists(const QString& orderId) const {
    return QFileInfo::exists(group.folder + orderId + QStringLiteral(".wav"));
}

void PassengerFixture::load() { panel->RefreshData(panel->keyword()); }

// Replaces the selection with whole rows, counted from 0; an empty list leaves nothing selected.
void PassengerFixture::select(std::initializer_list<int> rows) {
    QItemSelectionModel* s = panel->RzListView->selectionModel();
    s->clearSelection();
    for (int r : rows)
        s->select(panel->model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString PassengerFixture::field(qint64 id, const QString& column) {
    return folder.text(QStringLiteral("select %1 from _Customer where Uniqid=%2").arg(column).arg(id));
}

// From here on each row update of _Customer fails, while inserts and deletes still work, so rows
// that need updating are prepared before this call.
void PassengerFixture::breakUpdates() {
    folder.exec(QStringLiteral("create trigger broken before update on _Customer "
                               "begin select raise(abort, '磁盘故障'); end"));
}
