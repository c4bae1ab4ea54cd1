#pragma once
#include "datastore/DatabaseSettings.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <thread>

// 工具 → 数据库设置: the local file (the default) or the office server, with the operator's own login, TLS and a
// connection test that says in plain words what is wrong. The stored password is never shown. The choice takes
// effect at the next start.
class TfrmDatabaseSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatabaseSetup(QWidget* parent = nullptr);
    ~TfrmDatabaseSetup() override;

    void OKClick();
    void TestConnectionClick();

    QRadioButton* LocalFile;
    QRadioButton* OfficeServer;
    QGroupBox* Server;
    QLineEdit* Host;
    QSpinBox* Port;
    QLineEdit* Database;
    QLineEdit* Login;
    QLineEdit* Password;
    QComboBox* SslMode;
    QLineEdit* CaFile;
    QSpinBox* Lease;
    QPushButton* TestConnection;
    QLabel* TestResult;
    QPushButton* OK;
    QPushButton* Cancle;

private:
    DatabaseSettings fromFields() const;
    void engineChanged();
    void showTestResult(const QString& failure);

    DatabaseSettings m_saved;
    std::thread m_test; // the connection test, which blocks up to the connect time-out
};
