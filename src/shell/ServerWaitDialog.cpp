#include "shell/ServerWaitDialog.h"

#include <QApplication>

ServerWaitDialog::ServerWaitDialog(const QString& label) {
    m_dialog = new QProgressDialog(label, QStringLiteral("取消"), 0, 0, QApplication::activeWindow());
    m_dialog->setObjectName(QStringLiteral("ServerWaitProgress"));
    m_dialog->setWindowTitle(QStringLiteral("请稍候"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->show();
}

ServerWaitDialog::~ServerWaitDialog() { delete m_dialog.data(); }

bool ServerWaitDialog::cancelled() { return !m_dialog || m_dialog->wasCanceled(); }

void ServerWaitDialog::install() {
    ServerWait::setViewMaker([](const QString& label) { return std::make_unique<ServerWaitDialog>(label); });
}
