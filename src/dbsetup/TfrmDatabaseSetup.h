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

#include <array>
#include <thread>

// 工具 → 数据库设置: the local file (the default) or the office server, with the operator's own login, TLS and a
// connection test that says in plain words what is wrong. The stored password is never shown; the window says where
// it is kept. The choice takes effect at the next start. The shared recording folder (an office share every seat
// mounts) belongs here too: it is what lets the seats of one server play each other's recordings. It is offered with
// either engine, since filing recordings does not depend on where the passengers are kept, and it takes effect at the
// next confirmation.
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
    QLabel* PasswordPlace;
    QComboBox* SslMode;
    QLineEdit* CaFile;
    QSpinBox* Lease;
    // How long the server is waited for, one box for each of DatabaseSettings::limitSettings(), in its order.
    QGroupBox* Limits;
    std::array<QSpinBox*, 7> LimitFields;
    QLabel* LimitsHint; // a stored limit the window could not show as it is written
    QPushButton* TestConnection;
    QLabel* TestResult;
    QGroupBox* Recordings;
    QLineEdit* SharedRecordings;
    QPushButton* OK;
    QPushButton* Cancle;

private:
    DatabaseSettings fromFields() const;
    void engineChanged();
    void showTestResult(const QString& failure);
    // False when the shared recording folder typed is refused or the operator takes it back; the reason is shown.
    bool sharedFolderAccepted(const QString& folder);

    DatabaseSettings m_saved;
    PasswordStore::Found m_stored; // read once as the window opens (a sealed value moves to the keyring then)
    std::thread m_test; // the connection test, which blocks up to the connect time-out
};
