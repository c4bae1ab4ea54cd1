#pragma once
#include "datastore/ServerWait.h"

#include <QPointer>
#include <QProgressDialog>

// The progress dialog the program shows while the office server is slow to answer: what is being waited for, a
// moving bar and 取消. It is modal to the whole program, so nothing else is started on the connection meanwhile.
class ServerWaitDialog : public ServerWaitView {
public:
    explicit ServerWaitDialog(const QString& label);
    ~ServerWaitDialog() override;
    bool cancelled() override;

    // Makes it the view of every wait for the server.
    static void install();

private:
    QPointer<QProgressDialog> m_dialog;
};
