/*
 * Shows how many of the selected group's passengers are booked, counted by a query rather than
 * from the list's rows. A change in the list's model only starts a zero-length timer; its timeout
 * runs refresh(), which counts, keeps the result together with the group it belongs to, and
 * redraws the bar. Keeping the group lets a failed query hold on to the last figures of that same
 * group.
 */
#include "passengers/GroupProgress.h"

#include "common/ProgressLook.h"
#include "datastore/Query.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerModel.h"
#include "passengers/PassengerPanel.h"
#include "passengers/PassengerQuery.h"

#include <exception>

GroupProgress::GroupProgress(PassengerPanel& panel, QWidget* parent) : QProgressBar(parent), m_panel(panel) {
    setObjectName(QStringLiteral("_GroupProgress"));
    setMinimumWidth(220);
    setTextVisible(true);
    makeProgressTextReadable(this);
    setRange(0, 1);
    setValue(0);
    setFormat(QStringLiteral("未选择分组"));
    // start() on a running timer restarts it, so 50 signals in one burst lead to one query, once
    // control is back in the event loop.
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &GroupProgress::refresh);
    const PassengerModel& model = panel.model();
    const auto later = [this] { m_settle.start(); };
    connect(&model, &QAbstractItemModel::modelReset, this, later);
    connect(&model, &QAbstractItemModel::dataChanged, this, later);
    connect(&model, &QAbstractItemModel::rowsInserted, this, later);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, later);
}

void GroupProgress::refresh() {
    // A direct call also answers a recount still waiting.
    m_settle.stop();
    const auto id = PassengerQuery::groupId(m_panel.group().value());
    int booked = 0, total = 0;
    if (m_panel.group().index() >= 0 && id) {
        // A bar is a glance, not a command: a store that cannot answer leaves the last count it gave for this group
        // (marked as such) rather than interrupting, or claiming the group is empty.
        try {
            Query q;
            // sum() over no rows is null; coalesce makes it 0 booked.
            q.add(QStringLiteral("select count(*),coalesce(sum(case when Status=2 then 1 else 0 end),0) from _Customer "
                                 "where uGroup=") +
                  QString::number(*id));
            q.open();
            total = int(q.fieldAsInteger(0));
            booked = int(q.fieldAsInteger(1));
            q.close();
        } catch (const std::exception&) {
            if (m_group == *id && m_total > 0) {
                setToolTip(QStringLiteral("本组订票进度（数据库暂时无法读取，显示的是最后一次读到的数字）"));
                return;
            }
        }
    }
    m_group = id.value_or(-1);
    m_booked = booked;
    m_total = total;
    // QProgressBar shows a busy animation for the range 0 to 0, so an empty group gets 0 to 1.
    setRange(0, std::max(1, m_total));
    setValue(m_booked);
    setFormat(m_total == 0 ? QStringLiteral("本组暂无乘客")
                           : QStringLiteral("已订票 %1 / 共 %2 人").arg(m_booked).arg(m_total));
    if (m_panel.group().index() < 0 || !id) setFormat(QStringLiteral("未选择分组"));
    setToolTip(QStringLiteral("本组订票进度"));
}
