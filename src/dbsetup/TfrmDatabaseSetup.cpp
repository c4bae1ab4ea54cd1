/*
 * Builds the settings window, fills it from the saved values and writes them back when the
 * operator confirms. The constructor loads DatabaseSettings into m_saved and the password lookup
 * into m_stored; fromFields() lays the widgets' contents over a copy of m_saved, and both the
 * connection test and OKClick() work from that result. The test runs on m_test and returns through
 * the event loop to showTestResult(). While m_test is joinable a test counts as running, so the
 * thread must be joined before another can start.
 */
#include "dbsetup/TfrmDatabaseSetup.h"

#include "common/DialogButtons.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/Settings.h"
#include "datastore/Connection.h"
#include "datastore/DbError.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The parent owns the new edit, as with the other widgets here, so nothing deletes it by hand.
QLineEdit* field(QWidget* parent, const char* name, const QString& placeholder = {}) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(placeholder);
    return e;
}

// The range is set before any value arrives, so a later setValue() outside it is clamped: 0 in a
// box of 1 to 65535 becomes 1.
QSpinBox* number(QWidget* parent, const char* name, int low, int high) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(low, high);
    return s;
}

// The window's words for each of DatabaseSettings::limitSettings(), in its order.
struct LimitText {
    const char* name;
    QString label, unit, tip;
};
// Entry i here, limitSettings()[i] and LimitFields[i] must mean the same limit. If the rows were
// reordered here alone, a box would show one limit's words while reading and saving another's
// value.
const std::array<LimitText, 7>& limitTexts() {
    static const std::array<LimitText, 7> texts{{
        {"_ConnectTimeout", QStringLiteral("连接时限："), QStringLiteral(" 秒"),
         QStringLiteral("连接服务器（服务器名称的所有地址合计）最多等这么久。")},
        {"_StatementTimeout", QStringLiteral("语句时限："), QStringLiteral(" 秒"),
         QStringLiteral("服务器上一条语句运行超过这么久就停止并撤销；程序再多等 5 秒仍没有回答就断开连接。")},
        {"_LockTimeout", QStringLiteral("等待锁时限："), QStringLiteral(" 秒"),
         QStringLiteral("等待其他座席正在使用的记录超过这么久，就停止并撤销这一步。")},
        {"_KeepaliveIdle", QStringLiteral("空闲后探测："), QStringLiteral(" 秒"),
         QStringLiteral("连接上这么久没有数据往来，就开始探测服务器是否还在。")},
        {"_KeepaliveInterval", QStringLiteral("探测间隔："), QStringLiteral(" 秒"),
         QStringLiteral("每隔这么久探测一次。")},
        {"_KeepaliveCount", QStringLiteral("探测次数："), QStringLiteral(" 次"),
         QStringLiteral("连续这么多次探测都没有回答，就断开连接。")},
        {"_TcpUserTimeout", QStringLiteral("发送时限："), QStringLiteral(" 秒"),
         QStringLiteral("发出的数据这么久没有被服务器所在的机器收下，就断开连接。")},
    }};
    return texts;
}

} // namespace

TfrmDatabaseSetup::TfrmDatabaseSetup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDatabaseSetup"));
    setWindowTitle(QStringLiteral("数据库设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumWidth(480);

    LocalFile = new QRadioButton(QStringLiteral("本机数据库文件（单座席）"), this);
    LocalFile->setObjectName(QStringLiteral("_LocalFile"));
    OfficeServer = new QRadioButton(QStringLiteral("办公室数据库服务器（多座席共用）"), this);
    OfficeServer->setObjectName(QStringLiteral("_OfficeServer"));
    Server = new QGroupBox(QStringLiteral("数据库服务器"), this);
    Server->setObjectName(QStringLiteral("_Server"));
    Host = field(Server, "_Host", QStringLiteral("服务器名称，须与证书上的名称相同"));
    Port = number(Server, "_Port", 1, 65535);
    Database = field(Server, "_Database");
    Login = field(Server, "_Login", QStringLiteral("每位话务员自己的登录名"));
    Password = field(Server, "_Password");
    Password->setEchoMode(QLineEdit::Password);
    SslMode = new QComboBox(Server);
    SslMode->setObjectName(QStringLiteral("_SslMode"));
    // Items are matched to ServerAddress::sslModes() by index alone, both when the saved mode is
    // shown and when the choice is read back. A text moved here without its mode there would make
    // the window save a different encryption mode from the one it names.
    SslMode->addItems({QStringLiteral("加密并验证证书和服务器名称（推荐）"), QStringLiteral("加密并验证证书"),
                       QStringLiteral("加密但不验证证书"), QStringLiteral("不加密（仅限测试）")});
    CaFile = field(Server, "_CaFile", QStringLiteral("不填则使用 ~/.postgresql/root.crt"));
    Lease = number(Server, "_Lease", 5, 3600);
    Lease->setSuffix(QStringLiteral(" 秒"));
    auto* serverRows = new QVBoxLayout(Server);
    auto* serverColumns = new QHBoxLayout;
    serverRows->addLayout(serverColumns);
    auto* form = new QFormLayout;
    serverColumns->addLayout(form, 3);
    form->addRow(QStringLiteral("服务器："), Host);
    form->addRow(QStringLiteral("端口："), Port);
    form->addRow(QStringLiteral("数据库："), Database);
    form->addRow(QStringLiteral("登录名："), Login);
    form->addRow(QStringLiteral("密码："), Password);
    PasswordPlace = new QLabel(Server);
    PasswordPlace->setObjectName(QStringLiteral("_PasswordPlace"));
    PasswordPlace->setWordWrap(true);
    form->addRow(QString(), PasswordPlace);
    form->addRow(QStringLiteral("加密连接："), SslMode);
    form->addRow(QStringLiteral("CA 证书文件："), CaFile);
    form->addRow(QStringLiteral("座席失联后释放乘客："), Lease);
    // Beside the login rather than below it: the window stays low enough for a 1366×768 screen.
    Limits = new QGroupBox(QStringLiteral("等待服务器的时限"), Server);
    Limits->setObjectName(QStringLiteral("_Limits"));
    auto* limitGrid = new QGridLayout(Limits);
    // Each box takes its range from the settings table and its words from limitTexts(), so a
    // changed bound needs no change here. The number of boxes is fixed by the size of LimitFields;
    // a new limit needs that array, limitTexts() and the table extended together.
    for (size_t i = 0; i < LimitFields.size(); ++i) {
        const DatabaseSettings::Limit& limit = DatabaseSettings::limitSettings()[i];
        const LimitText& text = limitTexts()[i];
        QSpinBox* box = number(Limits, text.name, limit.low, limit.high);
        box->setSuffix(text.unit);
        box->setToolTip(text.tip);
        auto* label = new QLabel(text.label, Limits);
        label->setToolTip(text.tip);
        label->setBuddy(box);
        limitGrid->addWidget(label, int(i), 0);
        limitGrid->addWidget(box, int(i), 1);
        LimitFields[i] = box;
    }
    limitGrid->setColumnStretch(1, 1);
    // rowCount() is the first row below the boxes, row 7 after rows 0 to 6. Giving it the stretch
    // keeps the boxes together at the top when the login form beside them is taller.
    limitGrid->setRowStretch(limitGrid->rowCount(), 1);
    serverColumns->addWidget(Limits, 2);
    LimitsHint = new QLabel(Server);
    LimitsHint->setObjectName(QStringLiteral("_LimitsHint"));
    LimitsHint->setWordWrap(true);
    LimitsHint->setStyleSheet(QStringLiteral("color: rgb(200,40,40);"));
    serverRows->addWidget(LimitsHint);

    TestConnection = new QPushButton(QStringLiteral("测试连接"), this);
    TestConnection->setObjectName(QStringLiteral("_TestConnection"));
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter in a
    // field could start a connection test instead of confirming.
    TestConnection->setAutoDefault(false);
    TestResult = new QLabel(this);
    TestResult->setObjectName(QStringLiteral("_TestResult"));
    TestResult->setWordWrap(true);
    // Lets the operator copy the server's error text out of the window.
    TestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(TestConnection);
    testRow->addWidget(TestResult, 1);
    auto* hint = new QLabel(QStringLiteral("更改在下次启动程序时生效。"), this);
    Recordings = new QGroupBox(QStringLiteral("录音"), this);
    Recordings->setObjectName(QStringLiteral("_Recordings"));
    SharedRecordings =
        field(Recordings, "_SharedRecordings", QStringLiteral("各座席都连接的共享文件夹；不填则只存本机"));
    auto* recordingForm = new QFormLayout(Recordings);
    recordingForm->addRow(QStringLiteral("共享录音文件夹："), SharedRecordings);
    QHBoxLayout* buttons = makeDialogButtons(this, OK, Cancle);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 14);
    column->addWidget(LocalFile);
    column->addWidget(OfficeServer);
    column->addWidget(Server);
    column->addLayout(testRow);
    column->addWidget(hint);
    column->addWidget(Recordings);
    column->addStretch(1);
    column->addLayout(buttons);

    // Kept for as long as the window is open: fromFields() starts from it, and OKClick() quotes
    // its unlisted engine.
    m_saved = DatabaseSettings::load();
    // An engine on no list is shown as no choice; OK then asks for one.
    if (m_saved.unlistedEngine.isEmpty()) (m_saved.server ? OfficeServer : LocalFile)->setChecked(true);
    Host->setText(m_saved.host);
    Port->setValue(m_saved.port);
    Database->setText(m_saved.database);
    Login->setText(m_saved.user);
    // A saved mode on no list shows as no choice: the window never shows a mode that would not be used.
    SslMode->setCurrentIndex(int(ServerAddress::sslModes().indexOf(m_saved.sslMode)));
    CaFile->setText(m_saved.caFile);
    // A saved lease of 2 seconds shows as 5 and one of 9000 as 3600; confirming the window then
    // saves the value shown.
    Lease->setValue(qBound(5, m_saved.leaseSeconds, 3600));
    for (size_t i = 0; i < LimitFields.size(); ++i)
        LimitFields[i]->setValue(m_saved.limits.*DatabaseSettings::limitSettings()[i].value);
    // A limit edited by hand into something the window cannot show is said, with what OK will save instead.
    QStringList misread;
    // Runs after the boxes are filled, because the message quotes the value each box now shows.
    // Entries whose key matches no limit are passed over without a word.
    for (const auto& [key, text] : m_saved.misreadLimits)
        for (size_t i = 0; i < LimitFields.size(); ++i) {
            const DatabaseSettings::Limit& limit = DatabaseSettings::limitSettings()[i];
            if (key != QLatin1String(limit.key)) continue;
            // The label loses its full-width colon to fit into the sentence, and the stored text
            // is cut to 20 characters. The box's text() already includes its unit, so the
            // replacement reads as a number with 秒 or 次 after it.
            misread << QStringLiteral("保存的%1（%2）不是 %3-%4 之间的整数，已改为%5，确认后保存。")
                           .arg(QString(limitTexts()[i].label).remove(QStringLiteral("：")), text.left(20))
                           .arg(limit.low)
                           .arg(limit.high)
                           .arg(LimitFields[i]->text().trimmed());
        }
    LimitsHint->setText(misread.join(QLatin1Char('\n')));
    LimitsHint->setVisible(!misread.isEmpty());
    SharedRecordings->setText(Settings().value(RecordingPaths::SharedFolderKey));
    // The password found here is also what the connection test uses when the operator types none.
    m_stored = PasswordStore::read(DatabaseSettings::passwordSlot());
    PasswordPlace->setText(PasswordStore::placeText(m_stored.place));
    PasswordPlace->setToolTip(PasswordStore::placeDetail(m_stored.place));
    // The password field itself stays empty and only its placeholder tells what was found. That
    // matters on confirmation, where OKClick() takes an empty field to mean that the stored
    // password is left alone.
    if (m_stored.place != PasswordStore::Place::None) {
        switch (m_stored.trouble) {
        case PasswordStore::Trouble::SealDoesNotOpen:
            Password->setPlaceholderText(QStringLiteral("保存的密码无法解开（本机数据库密码已更改），请重新输入"));
            break;
        case PasswordStore::Trouble::KeyringAway:
            Password->setPlaceholderText(QStringLiteral("现在读不到桌面密钥环（没有运行或没有解锁），请解锁或重新输入"));
            break;
        case PasswordStore::Trouble::KeyringLost:
            Password->setPlaceholderText(QStringLiteral("桌面密钥环中找不到保存的密码，请重新输入"));
            break;
        default:
            Password->setPlaceholderText(QStringLiteral("已保存，不修改请留空"));
        }
    }

    // Connected only after the saved engine has been checked, so loading triggers nothing. The
    // direct call to engineChanged() below sets the first enabled state, which is also needed when
    // neither engine is checked and no toggle has happened.
    connect(OfficeServer, &QRadioButton::toggled, this, [this] { engineChanged(); });
    connect(TestConnection, &QPushButton::clicked, this, &TfrmDatabaseSetup::TestConnectionClick);
    connect(OK, &QPushButton::clicked, this, &TfrmDatabaseSetup::OKClick);
    connect(Cancle, &QPushButton::clicked, this, &QDialog::reject);
    engineChanged();
}

// Destroying a std::thread that is still joinable terminates the program, so closing the window
// during a test waits for the worker here.
TfrmDatabaseSetup::~TfrmDatabaseSetup() {
    // The test ends by the connect time-out at the latest; its answer then finds the window gone and is dropped.
    if (m_test.joinable())
        m_test.join();
}

// The test button sits outside the Server box and so needs its own switch. It also stays off while
// m_test is joinable, so changing the engine back and forth during a test cannot enable it early.
void TfrmDatabaseSetup::engineChanged() {
    const bool server = OfficeServer->isChecked();
    Server->setEnabled(server);
    TestConnection->setEnabled(server && !m_test.joinable());
}

// Starting from m_saved carries over whatever this window has no field for. With neither engine
// chosen, unlistedEngine is kept and server is false, a state OKClick() turns away before saving.
DatabaseSettings TfrmDatabaseSetup::fromFields() const {
    DatabaseSettings s = m_saved;
    if (LocalFile->isChecked() || OfficeServer->isChecked()) s.unlistedEngine.clear();
    s.server = OfficeServer->isChecked();
    s.host = Host->text().trimmed();
    s.port = Port->value();
    s.database = Database->text().trimmed();
    s.user = Login->text().trimmed();
    // With no choice made the index is -1 and the saved mode is kept as it was, for OKClick() to
    // check and to quote in its warning.
    if (SslMode->currentIndex() >= 0) s.sslMode = ServerAddress::sslModes().value(SslMode->currentIndex());
    s.caFile = CaFile->text().trimmed();
    s.leaseSeconds = Lease->value();
    // The table's value is a pointer to member, so the entry that filled box i also names the
    // field of s.limits that box i is written to.
    for (size_t i = 0; i < LimitFields.size(); ++i)
        s.limits.*DatabaseSettings::limitSettings()[i].value = LimitFields[i]->value();
    return s;
}

// Tests what the fields hold now, without saving it. Opening a connection can block, so it runs on
// its own thread and the window keeps responding.
void TfrmDatabaseSetup::TestConnectionClick() {
    if (m_test.joinable())
        return;
    // A typed password comes first, then the one read as the window opened; if there is neither,
    // an empty one is tried.
    ServerAddress address = fromFields().address(
        Password->text().isEmpty() ? m_stored.password.value_or(QString()) : Password->text());
    TestConnection->setEnabled(false);
    TestResult->setStyleSheet(QString());
    TestResult->setText(QStringLiteral("正在连接..."));
    QPointer<TfrmDatabaseSetup> self(this);
    m_test = std::thread([address, self]() mutable {
        // Stays empty on success, which is how showTestResult() tells the two outcomes apart. The
        // opened connection is not kept; only whether opening it threw a DbError counts.
        QString failure;
        try {
            Connection::openServer(address);
        } catch (const DbError& e) {
            failure = e.text();
        }
        address.password.fill(QChar(0));
        // Widgets may be touched only on the GUI thread, so the result is queued there. The
        // receiver is qApp because the window may be gone by then; the QPointer is checked when
        // the queued call runs.
        QMetaObject::invokeMethod(
            qApp, [self, failure] { if (self) self->showTestResult(failure); }, Qt::QueuedConnection);
    });
}

// The join must come before engineChanged(), which leaves the test button off while the thread is
// joinable. It hardly waits, since posting this call was the worker's last step.
void TfrmDatabaseSetup::showTestResult(const QString& failure) {
    if (m_test.joinable())
        m_test.join();
    engineChanged();
    TestResult->setText(failure.isEmpty() ? QStringLiteral("连接成功，数据库已就绪。") : failure);
    TestResult->setStyleSheet(failure.isEmpty() ? QStringLiteral("color: rgb(30,130,50);")
                                                : QStringLiteral("color: rgb(200,40,40);"));
}

bool TfrmDatabaseSetup::sharedFolderAccepted(const QString& folder) {
    // An empty folder is a valid answer: recordings are then kept on this machine only.
    if (folder.isEmpty()) return true;
    // A relative path would name a different folder for each working folder the program is started from.
    if (!QDir::isAbsolutePath(folder)) {
        Prompt::warning(this, QStringLiteral("共享录音文件夹须写完整路径，以 / 开头，例如 /mnt/office/录音。"));
        SharedRecordings->setFocus();
        return false;
    }
    // The share may be down for the moment; it is used again as soon as it is back, so the setting may stay.
    if (!QFileInfo(folder).isDir() &&
        !Prompt::question(this, QStringLiteral("共享录音文件夹\"%1\"现在无法访问（文件夹不存在或共享没有连接），"
                                               "录音会先保存在本机。仍然使用这个文件夹吗？")
                                    .arg(QDir::toNativeSeparators(folder)))) {
        SharedRecordings->setFocus();
        return false;
    }
    return true;
}

// Every check comes before the first write, so a refused entry leaves the window open with nothing
// stored. The writes then go in order: password, database settings, shared folder.
void TfrmDatabaseSetup::OKClick() {
    const DatabaseSettings s = fromFields();
    if (!LocalFile->isChecked() && !OfficeServer->isChecked()) {
        Prompt::warning(this, QStringLiteral("保存的数据库位置“%1”不是可选的值，请选择本机数据库文件或办公室数据库服务器。")
                                  .arg(m_saved.unlistedEngine.left(40)));
        return;
    }
    // These fields are required only for the office server; with the local file they may stay
    // blank and are saved as they stand.
    if (s.server && (s.host.isEmpty() || s.database.isEmpty() || s.user.isEmpty())) {
        Prompt::warning(this, QStringLiteral("请填写服务器、数据库和登录名。"));
        (s.host.isEmpty() ? Host : s.database.isEmpty() ? Database : Login)->setFocus();
        return;
    }
    // Catches a saved mode that is not on the list and that fromFields() passed through because no
    // item was chosen.
    if (s.server && ServerAddress::listedSslMode(s.sslMode).isEmpty()) {
        Prompt::warning(this, QStringLiteral("保存的加密连接方式“%1”不是可选的值，请重新选择。").arg(s.sslMode.left(40)));
        SslMode->setFocus();
        return;
    }
    const QString shared = SharedRecordings->text().trimmed();
    if (!sharedFolderAccepted(shared)) return;
    if (!Password->text().isEmpty()) {
        QString why;
        // Written ahead of the settings: if the password cannot be stored, the reason is shown and
        // the saved server and login are still the old ones.
        if (!PasswordStore::write(DatabaseSettings::passwordSlot(), Password->text(), &why)) {
            Prompt::error(this, why);
            return;
        }
    }
    s.save();
    Settings settings;
    // The last write; if it fails the window stays open, and pressing OK again repeats the earlier
    // ones too.
    if (!settings.setValue(RecordingPaths::SharedFolderKey, shared)) {
        Prompt::error(this, settings.writeFailure());
        return;
    }
    accept();
}
