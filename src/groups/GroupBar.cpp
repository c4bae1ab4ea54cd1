/*
 * Keeps the group selector and the four trip combos as parallel lists: row i of each belongs to
 * the same group, so showing a group means setting one index on all five. GetGroupList fills them
 * from the store and GrouplistChange follows the operator's pick; both end by deriving the
 * recording paths from the name. The getters read the widgets themselves, so the combo's index is
 * the selection and only the two paths are cached. GetGroupList does not emit groupChanged(); its
 * callers announce the change where one is due.
 */
#include "groups/GroupBar.h"

#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "groups/GroupStore.h"
#include "groups/TfrmGroupAdmin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

QComboBox* tripField(QWidget* parent, const char* name, int width) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->lineEdit()->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFixedWidth(width);
    // A trip field only ever shows the selected group's trip: the operator cannot pick in it.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    box->setPalette(pal);
    return box;
}

} // namespace

GroupBar::GroupBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("请选择分组:"), this));
    Grouplist = new QComboBox(this);
    Grouplist->setObjectName(QStringLiteral("_Grouplist"));
    Grouplist->setMinimumWidth(160);
    row->addWidget(Grouplist);
    TrainNumber = tripField(this, "_TrainNumber", 70);
    nDate = tripField(this, "_nDate", 60);
    nFromStation = tripField(this, "_nFromStation", 50);
    nToStation = tripField(this, "_nToStation", 50);
    const std::pair<const char*, QComboBox*> trip[] = {
        {"车次:", TrainNumber}, {"日期:", nDate}, {"乘车站编号:", nFromStation}, {"到达站编号:", nToStation}};
    for (const auto& [label, box] : trip) {
        row->addSpacing(8);
        row->addWidget(new QLabel(QString::fromUtf8(label), this));
        row->addWidget(box);
    }
    row->addStretch(1);
    // Only an operator's pick is a change; selecting by program goes through GetGroupList.
    connect(Grouplist, qOverload<int>(&QComboBox::activated), this, [this](int) { GrouplistChange(); });
    updateRecordPaths();
}

void GroupBar::GetGroupList() {
    // Clearing and refilling moves the current index, which would send index signals while the
    // rows are only half loaded.
    const QSignalBlocker block(Grouplist);
    for (QComboBox* f : {TrainNumber, nDate, nFromStation, nToStation})
        f->clear();
    Grouplist->clear();
    for (const GroupRow& g : GroupStore::loadAll()) {
        // The Uniqid travels as item data: value() returns it, and GroupFollow finds the group
        // again by it after a reload.
        Grouplist->addItem(g.name.trimmed(), g.uniqid);
        TrainNumber->addItem(g.trainNumber);
        nDate->addItem(g.date);
        nFromStation->addItem(g.fromStation);
        nToStation->addItem(g.toStation);
    }
    // loadAll sorts by descending Uniqid, so row 0 is the newest group; -1 leaves all five boxes
    // blank.
    const int selected = Grouplist->count() > 0 ? 0 : -1;
    for (QComboBox* f : {Grouplist, TrainNumber, nDate, nFromStation, nToStation})
        f->setCurrentIndex(selected);
    // The paths always describe the group on show, even before the caller's own recomputation.
    updateRecordPaths();
}

void GroupBar::GrouplistChange() {
    // The index is -1 when GroupFollow calls this after the last group is gone: the trip fields go
    // blank, no warning appears, and groupChanged() is still sent.
    const int i = Grouplist->currentIndex();
    for (QComboBox* f : {TrainNumber, nDate, nFromStation, nToStation})
        f->setCurrentIndex(i);
    updateRecordPaths();
    // A name that cannot be a folder (it only arrives by import) keeps the group usable but without recordings;
    // the operator learns it when choosing the group, not in the middle of a call.
    if (i >= 0 && m_recordFolder.isEmpty())
        Prompt::warning(window(), RecordingPaths::unsafeGroupMessage(name()));
    emit groupChanged();
}

TfrmGroupAdmin* GroupBar::groupAdmin() {
    if (!m_admin)
        m_admin = new TfrmGroupAdmin(window());
    return m_admin;
}

void GroupBar::AccountAdminClick() {
    groupAdmin()->exec();
    reloadAfterAdmin();
}

void GroupBar::NewGroupClick() {
    // This does not show the administration window; AddClick only opens the entry dialog. The
    // reload follows even when that dialog is cancelled.
    groupAdmin()->AddClick();
    reloadAfterAdmin();
}

void GroupBar::reloadAfterAdmin() {
    GetGroupList();
    updateRecordPaths();
    emit groupChanged();
}

void GroupBar::updateRecordPaths() {
    // The temporary file is derived from the folder, so the folder comes first. Skipping this
    // after an index change would leave both paths on the previous group.
    m_recordFolder = RecordingPaths::groupFolder(name());
    m_tempFile = RecordingPaths::tempFile(m_recordFolder);
}

QString GroupBar::value() const {
    return Grouplist->currentIndex() < 0 ? QString() : Grouplist->currentData().toString();
}
QString GroupBar::name() const { return Grouplist->currentIndex() < 0 ? QString() : Grouplist->currentText(); }
int GroupBar::index() const { return Grouplist->currentIndex(); }
QString GroupBar::trainNumber() const { return TrainNumber->currentText(); }
QString GroupBar::date() const { return nDate->currentText(); }
QString GroupBar::fromStation() const { return nFromStation->currentText(); }
QString GroupBar::toStation() const { return nToStation->currentText(); }

void GroupBar::blankTripFields() {
    // The rows stay in the boxes, so the next pick can show them again; Grouplist and the paths
    // are untouched.
    for (QComboBox* f : {TrainNumber, nDate, nFromStation, nToStation})
        f->setCurrentIndex(-1);
}
