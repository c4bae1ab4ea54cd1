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
    m_settle.stop();
    const auto id = PassengerQuery::groupId(m_panel.group().value());
    m_booked = m_total = 0;
    if (m_panel.group().index() >= 0 && id) {
        // A bar is a glance, not a command: a store that cannot answer leaves it blank rather than interrupting.
        try {
            Query q;
            q.add(QStringLiteral("select count(*),coalesce(sum(case when Status=2 then 1 else 0 end),0) from _Customer "
                                 "where uGroup=") +
                  QString::number(*id));
            q.open();
            m_total = int(q.fieldAsInteger(0));
            m_booked = int(q.fieldAsInteger(1));
            q.close();
        } catch (const std::exception&) {
            m_booked = m_total = 0;
        }
    }
    setRange(0, std::max(1, m_total));
    setValue(m_booked);
    setFormat(m_total == 0 ? QStringLiteral("本组暂无乘客")
                           : QStringLiteral("已订票 %1 / 共 %2 人").arg(m_booked).arg(m_total));
    if (m_panel.group().index() < 0 || !id) setFormat(QStringLiteral("未选择分组"));
    setToolTip(QStringLiteral("本组订票进度"));
}
