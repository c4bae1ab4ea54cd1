/*
 * The line settings dialog: it shows the saved line, password state and dialing pace, lets the
 * operator test a registration, and saves on OK. The constructor loads the saved values into the
 * fields and lists what it had to change or could not read. Both the test and OK gather the fields
 * through fromFields, check them with the settings' own rules and then let the library judge them.
 * The registration test runs on its own thread and posts its answer back to the GUI thread, where
 * the thread is joined. One test can run at a time, and the destructor waits for it.
 */
#include "telephony/TfrmLineSetup.h"

#include "common/DialogButtons.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "telephony/LineTexts.h"
#include "telephony/PacingSettings.h"
#include "telephony/UboxTexts.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>

namespace {

// Long enough for a registrar across a slow office network, short enough to wait for when the window closes.
constexpr int32_t RegistrationTimeoutMs = 8000;

// The placeholder is only a grey hint in an empty field; text() stays empty, so a hint is never
// saved as a value.
QLineEdit* field(QWidget* parent, const char* name, const QString& placeholder = {}) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(placeholder);
    return e;
}

// Several lists are read back by casting the current index to an enum, so their items must stay in
// the order of the enum's values. Inserting or moving an item without changing the enum would
// alter what a choice means.
QComboBox* choice(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

QLabel* note(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

// The order matters: the widgets are built, the saved values filled in, the hints drawn from the
// difference between the two, and only then are the line fields' signals connected. Filling
// therefore triggers no handler, and one kindChanged call at the end sets which fields are usable.
TfrmLineSetup::TfrmLineSetup(UboxApi& api, QWidget* parent) : QDialog(parent), m_api(api) {
    setObjectName(QStringLiteral("frmLineSetup"));
    setWindowTitle(QStringLiteral("线路设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumWidth(460);

    LineKind = choice(this, "_LineKind", {QStringLiteral("练习线路（模拟语音盒）"), QStringLiteral("SIP线路（网络电话）")});
    PracticeMenu = choice(this, "_PracticeMenu",
                          {QStringLiteral("宽松（任何时候都收按键）"), QStringLiteral("严格（播报时按键无效）")});
    PracticeAnswerTimeout = new QSpinBox(this);
    PracticeAnswerTimeout->setObjectName(QStringLiteral("_PracticeAnswerTimeout"));
    PracticeAnswerTimeout->setRange(1, LineSettings::MaxPracticeAnswerTimeout);
    PracticeAnswerTimeout->setSuffix(QStringLiteral(" 秒"));
    PracticeAnswerTimeout->setToolTip(QStringLiteral("严格菜单等这么久没有按键，就再问一次，仍没有按键则挂机。"));
    SipAccount = new QGroupBox(QStringLiteral("SIP账户"), this);
    SipAccount->setObjectName(QStringLiteral("_SipAccount"));
    SipHost = field(SipAccount, "_SipHost", QStringLiteral("例如 192.168.1.10:5060"));
    SipRegister = new QCheckBox(QStringLiteral("向服务器注册"), SipAccount);
    SipRegister->setObjectName(QStringLiteral("_SipRegister"));
    SipUser = field(SipAccount, "_SipUser", QStringLiteral("分机号或账号"));
    SipAuthUser = field(SipAccount, "_SipAuthUser", QStringLiteral("与用户名相同时可不填"));
    SipPassword = field(SipAccount, "_SipPassword");
    SipPassword->setEchoMode(QLineEdit::Password);
    ClearPassword = new QToolButton(SipAccount);
    ClearPassword->setObjectName(QStringLiteral("_ClearPassword"));
    ClearPassword->setText(QStringLiteral("清除"));
    SipTransport = choice(SipAccount, "_SipTransport",
                          {QStringLiteral("UDP"), QStringLiteral("TCP"), QStringLiteral("TLS（加密）")});
    SipCaFile = field(SipAccount, "_SipCaFile", QStringLiteral("TLS 用；不填则使用系统的证书库"));
    SipSrtp = choice(
        SipAccount, "_SipSrtp",
        {QStringLiteral("关闭"), QStringLiteral("可选（对方支持时加密）"), QStringLiteral("必须（对方不支持则不通话）")});
    SipLocal = field(SipAccount, "_SipLocal", QStringLiteral("不填则使用本机所有地址"));
    SipPort = new QSpinBox(SipAccount);
    SipPort->setObjectName(QStringLiteral("_SipPort"));
    // Qt shows the special text in place of the lowest value, so 0 reads as automatic.
    SipPort->setRange(0, 65535);
    SipPort->setSpecialValueText(QStringLiteral("自动"));
    RtpPorts = field(SipAccount, "_RtpPorts", QStringLiteral("例如 40000-40099；不填则自动"));
    SymmetricRtp = new QCheckBox(QStringLiteral("对称RTP（对方在NAT之后时使用）"), SipAccount);
    SymmetricRtp->setObjectName(QStringLiteral("_SymmetricRtp"));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(SipPassword, 1);
    passwordRow->addWidget(ClearPassword);
    auto* account = new QFormLayout(SipAccount);
    account->addRow(QStringLiteral("服务器地址："), SipHost);
    account->addRow(QString(), SipRegister);
    account->addRow(QStringLiteral("用户名："), SipUser);
    account->addRow(QStringLiteral("认证用户名："), SipAuthUser);
    account->addRow(QStringLiteral("密码："), passwordRow);
    PasswordPlace = note(SipAccount, "_PasswordPlace");
    account->addRow(QString(), PasswordPlace);
    account->addRow(QStringLiteral("传输方式："), SipTransport);
    account->addRow(QStringLiteral("CA证书文件："), SipCaFile);
    account->addRow(QStringLiteral("语音加密（SRTP）："), SipSrtp);
    account->addRow(QStringLiteral("本机地址："), SipLocal);
    account->addRow(QStringLiteral("本机SIP端口："), SipPort);
    account->addRow(QStringLiteral("RTP端口范围："), RtpPorts);
    account->addRow(QString(), SymmetricRtp);

    DtmfMode = choice(this, "_DtmfMode",
                      {QStringLiteral("RFC 4733 电话事件"), QStringLiteral("SIP INFO 消息"),
                       QStringLiteral("带内双音多频")});
    RingTimeout = new QSpinBox(this);
    RingTimeout->setObjectName(QStringLiteral("_RingTimeout"));
    // The lowest value, 0, is shown as the special text for no limit. A negative saved value is
    // clamped to 0 and so would read as no limit, which the hint further down then tells the
    // operator.
    RingTimeout->setRange(0, LineSettings::MaxRingTimeout);
    RingTimeout->setSuffix(QStringLiteral(" 秒"));
    RingTimeout->setSpecialValueText(QStringLiteral("不限（一直等待应答）"));
    FollowRedirect = new QCheckBox(QStringLiteral("跟随转接（3xx，转到新号码一次）"), this);
    FollowRedirect->setObjectName(QStringLiteral("_FollowRedirect"));
    TestRegister = new QPushButton(QStringLiteral("测试注册"), this);
    TestRegister->setObjectName(QStringLiteral("_TestRegister"));
    // In a dialog, a push button is auto-default and Enter could press it; this keeps Enter from
    // starting a registration test.
    TestRegister->setAutoDefault(false);
    TestResult = note(this, "_TestResult");
    LineStatusText = note(this, "_LineStatus");
    LineHint = note(this, "_LineHint");
    LineHint->setStyleSheet(QStringLiteral("color: rgb(200,40,40);"));

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("线路类型："), LineKind);
    // One row for both: the window is tall enough already.
    auto* practiceRow = new QHBoxLayout;
    practiceRow->addWidget(PracticeMenu, 1);
    practiceRow->addWidget(new QLabel(QStringLiteral("等待按键："), this));
    practiceRow->addWidget(PracticeAnswerTimeout);
    top->addRow(QStringLiteral("练习菜单："), practiceRow);
    auto* bottom = new QFormLayout;
    bottom->addRow(QStringLiteral("按键方式："), DtmfMode);
    bottom->addRow(QStringLiteral("振铃超时："), RingTimeout);
    bottom->addRow(QString(), FollowRedirect);
    DialPacing = choice(this, "_DialPacing", {QStringLiteral("固定间隔"), QStringLiteral("跟随语音提示")});
    QuietSpell = new QSpinBox(this);
    QuietSpell->setObjectName(QStringLiteral("_QuietSpell"));
    QuietSpell->setRange(200, 5000);
    QuietSpell->setSingleStep(100);
    QuietSpell->setSuffix(QStringLiteral(" 毫秒"));
    SpeechLevel = new QSpinBox(this);
    SpeechLevel->setObjectName(QStringLiteral("_SpeechLevel"));
    SpeechLevel->setRange(20, 8000);
    LongestPrompt = new QSpinBox(this);
    LongestPrompt->setObjectName(QStringLiteral("_LongestPrompt"));
    LongestPrompt->setRange(5, 300);
    LongestPrompt->setSuffix(QStringLiteral(" 秒"));
    bottom->addRow(QStringLiteral("拨号节奏："), DialPacing);
    bottom->addRow(QStringLiteral("提示结束的静音："), QuietSpell);
    bottom->addRow(QStringLiteral("语音电平："), SpeechLevel);
    bottom->addRow(QStringLiteral("提示最长："), LongestPrompt);
    // The three measures matter only when dialing follows the voice prompts, which is index 1;
    // with a fixed interval they are greyed but keep their values, and OK still saves them.
    const auto pacingShown = [this] {
        const bool follow = DialPacing->currentIndex() == 1;
        QuietSpell->setEnabled(follow);
        SpeechLevel->setEnabled(follow);
        LongestPrompt->setEnabled(follow);
    };
    connect(DialPacing, &QComboBox::currentIndexChanged, this, pacingShown);
    const PacingSettings pacing = PacingSettings::load();
    DialPacing->setCurrentIndex(pacing.mode == PacingSettings::Mode::FollowMenu ? 1 : 0);
    QuietSpell->setValue(pacing.quietMs);
    SpeechLevel->setValue(pacing.threshold);
    LongestPrompt->setValue(pacing.longestPromptSeconds);
    // Called once by hand because a combo box sends no change signal when it is set to the index
    // it already has. It starts at 0, so a saved fixed interval would otherwise leave the three
    // fields enabled.
    pacingShown();
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(TestRegister);
    testRow->addWidget(TestResult, 1);
    bottom->addRow(QString(), testRow);
    bottom->addRow(QStringLiteral("线路状态："), LineStatusText);
    QHBoxLayout* buttons = makeDialogButtons(this, OK, Cancle);

    // The fields scroll when the screen is shorter than they are (1366 x 768 with a task bar): 确认 and 取消 stay in
    // view below them.
    auto* fields = new QWidget;
    auto* fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->addLayout(top);
    fieldColumn->addWidget(SipAccount);
    fieldColumn->addLayout(bottom);
    fieldColumn->addWidget(LineHint);
    fieldColumn->addStretch(1);
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("_LineFields"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(fields);
    // The size is measured after all rows are in, since it sets how much of the form can be shown
    // without scrolling.
    const QSize wanted = fields->sizeHint();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // The area asks for its full height only where the screen has room. With 728 pixels available,
    // room is 578: a form of 700 gets a minimum of 578 and scrolls, while one of 500 gets 500. The
    // minimum never falls below 200.
    const int room = screen ? screen->availableGeometry().height() - 150 : wanted.height();
    // Horizontal scrolling is switched off, so the width of the vertical bar is added; otherwise
    // the bar would cover the right edge of the fields.
    area->setMinimumWidth(wanted.width() + area->verticalScrollBar()->sizeHint().width());
    area->setMinimumHeight(std::max(200, std::min(wanted.height(), room)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 14);
    column->addWidget(area, 1);
    column->addLayout(buttons);
    // The fields moved into the scrolling area went to the end of the tab order: the buttons follow the last field
    // again, and the pacing fields come after the buttons, so the line's own fields keep their places.
    QWidget::setTabOrder(TestRegister, OK);
    QWidget::setTabOrder(OK, Cancle);
    QWidget::setTabOrder(Cancle, DialPacing);
    QWidget::setTabOrder(DialPacing, QuietSpell);
    QWidget::setTabOrder(QuietSpell, SpeechLevel);
    QWidget::setTabOrder(SpeechLevel, LongestPrompt);
    LineKind->setFocus();

    // Kept for the life of the dialog: fromFields starts from this copy, and the hints below
    // compare the fields with it.
    m_saved = LineSettings::load();
    m_stored = PasswordStore::read(LineSettings::passwordSlot());
    PasswordPlace->setText(PasswordStore::placeText(m_stored.place));
    PasswordPlace->setToolTip(PasswordStore::placeDetail(m_stored.place));
    // Index 1 is the SIP line here, in kindChanged and in fromFields; the three must agree.
    LineKind->setCurrentIndex(m_saved.kind == LineSettings::Kind::Sip ? 1 : 0);
    // A saved word on no list is shown as no choice at all: the window never shows a default in its place.
    const auto unlisted = [this](QComboBox* box, const char* caption) {
        if (m_saved.unlisted.contains(QString::fromUtf8(caption))) box->setCurrentIndex(-1);
    };
    SipHost->setText(m_saved.host);
    SipRegister->setChecked(m_saved.registerOn);
    SipUser->setText(m_saved.user);
    SipAuthUser->setText(m_saved.authUser);
    SipTransport->setCurrentIndex(int(m_saved.transport));
    SipCaFile->setText(m_saved.caFile);
    SipSrtp->setCurrentIndex(int(m_saved.srtp));
    SipLocal->setText(m_saved.local);
    SipPort->setValue(m_saved.sipPort);
    RtpPorts->setText(m_saved.rtpPorts);
    SymmetricRtp->setChecked(m_saved.symmetricRtp);
    DtmfMode->setCurrentIndex(int(m_saved.keys));
    // These calls come after the index of each list was set, because they undo it: a setting whose
    // saved word was not recognised goes back to index -1, an empty choice.
    unlisted(LineKind, LineSettings::KindCaption);
    unlisted(SipTransport, LineSettings::TransportCaption);
    unlisted(SipSrtp, LineSettings::SrtpCaption);
    unlisted(DtmfMode, LineSettings::KeysCaption);
    PracticeMenu->setCurrentIndex(int(m_saved.practiceMenu));
    unlisted(PracticeMenu, LineSettings::PracticeMenuCaption);
    PracticeAnswerTimeout->setValue(m_saved.practiceAnswerTimeout);
    RingTimeout->setValue(m_saved.ringTimeout);
    FollowRedirect->setChecked(m_saved.followRedirect);
    // The stored password itself is not put into the field. The placeholder says that one exists
    // and that leaving the field empty keeps it.
    SipPassword->setPlaceholderText(m_stored.place != PasswordStore::Place::None ? QStringLiteral("已保存，不修改请留空")
                                                                                 : QString());
    LineStatusText->setText(QStringLiteral("无"));

    QStringList hints;
    // Without library support only the test is blocked. The settings can still be edited and
    // saved, as the hint says.
    if (!m_api.offersLineSettings()) {
        hints << QStringLiteral("当前安装的语音盒动态库不支持SIP线路，设置将保存，但只能使用语音盒自带的线路。");
        TestRegister->setEnabled(false);
    }
    // A value edited by hand beyond the library's limits is shown as the window will save it, and said so.
    if (RingTimeout->value() != m_saved.ringTimeout)
        hints << QStringLiteral("保存的振铃超时（%1秒）超出0-%2秒，已改为%3，确认后保存。")
                     .arg(m_saved.ringTimeout)
                     .arg(LineSettings::MaxRingTimeout)
                     .arg(RingTimeout->text());
    // The spin box clamps what it is given, so a difference means the saved value was out of
    // range. A saved 0, for example, is shown as 1, and the hint names both.
    if (PracticeAnswerTimeout->value() != m_saved.practiceAnswerTimeout)
        hints << QStringLiteral("保存的等待按键时间（%1秒）超出1-%2秒，已改为%3，确认后保存。")
                     .arg(m_saved.practiceAnswerTimeout)
                     .arg(LineSettings::MaxPracticeAnswerTimeout)
                     .arg(PracticeAnswerTimeout->text());
    if (!m_saved.unlisted.isEmpty())
        hints << QStringLiteral("保存的%1不是可选的值，请重新选择。").arg(m_saved.unlisted.join(QStringLiteral("、")));
    // No value here means the stored password could not be read, which is different from an empty
    // one; the reason goes into the hints.
    if (!m_stored.password) hints << LineSettings::passwordTrouble(m_stored.trouble, true);
    LineHint->setText(hints.join(QLatin1Char('\n')));
    LineHint->setVisible(!hints.isEmpty());

    connect(LineKind, &QComboBox::currentIndexChanged, this, [this] { kindChanged(); });
    connect(SipTransport, &QComboBox::currentIndexChanged, this, [this] { kindChanged(); });
    connect(PracticeMenu, &QComboBox::currentIndexChanged, this, [this] { kindChanged(); });
    connect(ClearPassword, &QToolButton::clicked, this, &TfrmLineSetup::ClearPasswordClick);
    connect(TestRegister, &QPushButton::clicked, this, &TfrmLineSetup::TestRegisterClick);
    connect(OK, &QPushButton::clicked, this, &TfrmLineSetup::OKClick);
    connect(Cancle, &QPushButton::clicked, this, &QDialog::reject);
    kindChanged();
}

// Destroying a std::thread that is still joinable ends the program, and the worker also uses the
// api, so the wait cannot be left out. It may hold up the closing for as long as the test still
// runs.
TfrmLineSetup::~TfrmLineSetup() {
    // The test ends by its own time-out at the latest; its answer then finds the window gone and is dropped.
    if (m_test.joinable()) m_test.join();
}

// Greys what does not apply to the chosen line but clears nothing, so switching back and forth
// loses no input. With no line type chosen (index -1) the practice fields are the usable ones.
void TfrmLineSetup::kindChanged() {
    const bool sip = LineKind->currentIndex() == 1;
    SipAccount->setEnabled(sip);
    DtmfMode->setEnabled(sip);
    RingTimeout->setEnabled(sip);
    FollowRedirect->setEnabled(sip);
    PracticeMenu->setEnabled(!sip);
    PracticeAnswerTimeout->setEnabled(!sip && PracticeMenu->currentIndex() == int(LineSettings::PracticeMenu::Strict));
    // Looks at the transport alone. When the line is not SIP the whole account group is disabled,
    // and Qt keeps a child of a disabled group disabled whatever is set here.
    SipCaFile->setEnabled(SipTransport->currentIndex() == int(LineSettings::Transport::Tls));
}

// Only the dialog changes; the store is touched when OK is pressed. The flag is needed because an
// empty field by itself means "keep the saved password".
void TfrmLineSetup::ClearPasswordClick() {
    SipPassword->clear();
    m_passwordCleared = true;
    SipPassword->setPlaceholderText(QString());
}

// Reads every field, disabled ones included, so an SIP account survives being saved while the
// practice line is chosen.
LineSettings TfrmLineSetup::fromFields() const {
    LineSettings s = m_saved;
    // A list left without a choice keeps its saved word unreadable, so the check names it.
    const auto chosen = [&s](const QComboBox* box, const char* caption) {
        if (box->currentIndex() >= 0) s.unlisted.removeAll(QString::fromUtf8(caption));
        // An empty choice has index -1, which is no enum value, so 0 stands in for it. The caption
        // stays in s.unlisted in that case, which marks the 0 as not chosen by the operator.
        return std::max(0, box->currentIndex());
    };
    s.kind = chosen(LineKind, LineSettings::KindCaption) == 1 ? LineSettings::Kind::Sip : LineSettings::Kind::Practice;
    s.host = SipHost->text().trimmed();
    s.registerOn = SipRegister->isChecked();
    s.user = SipUser->text().trimmed();
    s.authUser = SipAuthUser->text().trimmed();
    s.transport = LineSettings::Transport(chosen(SipTransport, LineSettings::TransportCaption));
    s.caFile = SipCaFile->text().trimmed();
    s.srtp = LineSettings::Srtp(chosen(SipSrtp, LineSettings::SrtpCaption));
    s.local = SipLocal->text().trimmed();
    s.sipPort = SipPort->value();
    s.rtpPorts = RtpPorts->text().trimmed();
    s.symmetricRtp = SymmetricRtp->isChecked();
    s.keys = LineSettings::Keys(chosen(DtmfMode, LineSettings::KeysCaption));
    s.ringTimeout = RingTimeout->value();
    s.followRedirect = FollowRedirect->isChecked();
    s.practiceMenu = LineSettings::PracticeMenu(chosen(PracticeMenu, LineSettings::PracticeMenuCaption));
    s.practiceAnswerTimeout = PracticeAnswerTimeout->value();
    return s;
}

// Typed text wins, even after a clear; then a clear gives an empty password; otherwise the stored
// one is used. An empty optional is returned only when nothing was typed or cleared and the store
// could not be read.
std::optional<QString> TfrmLineSetup::passwordInUse() const {
    if (!SipPassword->text().isEmpty()) return SipPassword->text();
    if (m_passwordCleared) return QString();
    return m_stored.password;
}

void TfrmLineSetup::TestRegisterClick() {
    // The thread stays joinable from its start until showTestResult joins it, so this also covers
    // a test that has finished but whose answer has not been handled yet.
    if (m_test.joinable()) return;
    LineSettings s = fromFields();
    // The test always concerns a registering SIP line, even when the practice line is chosen or
    // registration is unticked. Only this local copy is changed, not the fields or m_saved.
    s.kind = LineSettings::Kind::Sip;
    s.registerOn = true;
    if (const QString wrong = s.problem(); !wrong.isEmpty()) {
        Prompt::warning(this, wrong + QStringLiteral("填写有误，请检查。"));
        return;
    }
    const std::optional<QString> password = passwordInUse();
    // Without a readable password the test would say nothing about the account, so it stops here
    // and puts the cursor where one can be typed.
    if (!password) {
        Prompt::warning(this, LineSettings::passwordTrouble(m_stored.trouble, true));
        SipPassword->setFocus();
        return;
    }
    if (!libraryTakes(s, *password)) return;
    TestRegister->setEnabled(false);
    TestResult->setText(QStringLiteral("正在测试注册..."));
    QPointer<TfrmLineSetup> self(this);
    // The worker gets its own copy of the configuration text, since the local settings are gone
    // before it finishes, and overwrites that copy after use because it holds the password. The
    // lambda is mutable so that it can do so.
    m_test = std::thread([api = &m_api, text = s.configText(*password), self]() mutable {
        const LineStatus status = api->testRegistration(text, RegistrationTimeoutMs);
        text.fill('\0');
        // Widgets may be touched only on the GUI thread, so the answer is queued to the
        // application object. The QPointer is tested there, when the call runs, and is null if the
        // dialog has been destroyed meanwhile.
        QMetaObject::invokeMethod(
            qApp, [self, status] { if (self) self->showTestResult(status); }, Qt::QueuedConnection);
    });
}

void TfrmLineSetup::showTestResult(const LineStatus& status) {
    // Posting the answer is the worker's last step, so this join returns almost at once. It also
    // makes m_test free for the next test.
    if (m_test.joinable()) m_test.join();
    TestRegister->setEnabled(true);
    TestResult->setText(LineTexts::registrationResult(status));
    // SIP answers of the 200 class mean success: 200 is shown in green, 401 or 503 in red.
    const bool ok = status.code >= 200 && status.code < 300;
    TestResult->setStyleSheet(ok ? QStringLiteral("color: rgb(30,130,50);") : QStringLiteral("color: rgb(200,40,40);"));
}

void TfrmLineSetup::showStatus(const LineStatus& status) {
    LineStatusText->setText(LineTexts::statusWords(status));
}

// Returns false only after the operator has been told why, so callers simply return. A library
// without line settings has nothing to judge with, and the answer is then true.
bool TfrmLineSetup::libraryTakes(const LineSettings& s, const QString& password) {
    if (!m_api.offersLineSettings()) return true;
    QByteArray text = s.configText(password);
    const LineStatus check = m_api.lineCheck(text);
    // The text contains the password, so it is overwritten as soon as the library has read it,
    // before any message box can hold this function open.
    text.fill('\0');
    if (check.code == 0) return true;
    // The library's own text says more about what it refused, so it is preferred; the words for
    // the bare code serve when there is none.
    Prompt::warning(this, check.text.isEmpty()
                              ? QStringLiteral("线路设置有误：") + UboxTexts::ConvertToMsgText(check.code)
                              : LineTexts::settingsRefusal(check.text));
    return false;
}

// Everything is checked before anything is written. Each failure returns before accept, so the
// dialog stays open with the operator's input still in the fields.
void TfrmLineSetup::OKClick() {
    LineSettings s = fromFields();
    if (const QString wrong = s.problem(); !wrong.isEmpty()) {
        Prompt::warning(this, wrong + QStringLiteral("填写有误，请检查。"));
        return;
    }
    // What the operator saves is what the line will run: the library judges it now, not at the next open.
    if (!libraryTakes(s, passwordInUse().value_or(QString()))) return;
    // The dialog stays open when the settings could not be kept: closing it would say they were.
    if (!SipPassword->text().isEmpty() || m_passwordCleared) {
        QString why;
        // After a clear with nothing typed, the field is empty and an empty password is written.
        // When the field was neither filled nor cleared this block is skipped, and the stored
        // password stays as it is.
        if (!PasswordStore::write(LineSettings::passwordSlot(), SipPassword->text(), &why)) {
            Prompt::error(this, why);
            return;
        }
    }
    PacingSettings pacing;
    pacing.mode = DialPacing->currentIndex() == 1 ? PacingSettings::Mode::FollowMenu : PacingSettings::Mode::Fixed;
    pacing.quietMs = QuietSpell->value();
    pacing.threshold = SpeechLevel->value();
    pacing.longestPromptSeconds = LongestPrompt->value();
    // The second save is tried only if the first succeeded, so the pace is not written when the
    // line settings could not be kept.
    if (!s.save() || !pacing.save()) {
        Prompt::error(this, Settings().writeFailure());
        return;
    }
    accept();
}
