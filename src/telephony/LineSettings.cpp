#include "telephony/LineSettings.h"

#include "common/Settings.h"

namespace {

// One word serves both the settings file (Line/Dtmf) and the library's text (dtmf=), so a change
// here alters both, and keysFrom() must still read it back. The transport and SRTP words are
// shared in the same way.
const char* keysWord(LineSettings::Keys k) {
    switch (k) {
    case LineSettings::Keys::Info:
        return "info";
    case LineSettings::Keys::Inband:
        return "inband";
    default:
        return "rfc4733";
    }
}

const char* transportWord(LineSettings::Transport t) {
    switch (t) {
    case LineSettings::Transport::Tcp:
        return "tcp";
    case LineSettings::Transport::Tls:
        return "tls";
    default:
        return "udp";
    }
}

const char* srtpWord(LineSettings::Srtp s) {
    switch (s) {
    case LineSettings::Srtp::Optional:
        return "optional";
    case LineSettings::Srtp::Required:
        return "required";
    default:
        return "off";
    }
}

// A word of a list in any case, as its index; the list's default for an empty value (an older file without the
// setting); nothing for a word not on the list, which is then refused rather than read as the default.
std::optional<int> listed(const QString& word, std::initializer_list<const char*> words, int empty) {
    if (word.isEmpty()) return empty;
    int i = 0;
    for (const char* w : words) {
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return i;
        ++i;
    }
    return std::nullopt;
}

// host, [v6]:port or host:port with a port from 1 to 65535.
bool validHost(const QString& host) {
    if (host.isEmpty()) return false;
    // '=' separates key and value in the library's text; '@' and '/' turn away a pasted address
    // such as user@host.
    for (const QChar c : host)
        if (c.isSpace() || c == QLatin1Char('=') || c == QLatin1Char('@') || c == QLatin1Char('/')) return false;
    QString port;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        // Catches a missing bracket (-1) and the empty "[]" (1). Example: "[::1]:5060" has close
        // 4, rest ":5060" and port "5060". What stands between the brackets is not examined
        // further.
        if (close < 2) return false;
        const QString rest = host.mid(close + 1);
        if (rest.isEmpty()) return true;
        if (!rest.startsWith(QLatin1Char(':'))) return false;
        port = rest.mid(1);
    } else {
        // The first colon counts, so an IPv6 address needs its brackets even without a port:
        // "fe80::1" would leave ":1" as the port, which is no number.
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        if (colon == 0) return false;
        if (colon < 0) return true;
        port = host.mid(colon + 1);
    }
    bool ok = false;
    const int n = port.toInt(&ok);
    // toInt() would take "+5060" as 5060, hence the test for the sign. An empty port, as in
    // "host:", fails through ok.
    return ok && n >= 1 && n <= 65535 && !port.startsWith(QLatin1Char('+'));
}

// Each setting is one line of the library's text, so a break inside a value would begin another
// setting. A null character is refused too, as a C string ends there.
bool oneLine(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.isNull()) return false;
    return true;
}

} // namespace

LineSettings LineSettings::load() {
    const Settings s;
    LineSettings l;
    const auto pick = [&](const char* key, const char* caption, std::initializer_list<const char*> words, int empty) {
        const std::optional<int> i = listed(s.value(QString::fromLatin1(key)).trimmed(), words, empty);
        if (!i) l.unlisted << QString::fromUtf8(caption);
        return i.value_or(empty);
    };
    l.kind = pick("Line/Kind", KindCaption, {"sim", "sip"}, 0) == 1 ? Kind::Sip : Kind::Practice;
    l.host = s.value(QStringLiteral("Line/Host")).trimmed();
    l.registerOn = s.value(QStringLiteral("Line/Register"), QStringLiteral("1")) != QLatin1String("0");
    l.user = s.value(QStringLiteral("Line/User")).trimmed();
    l.authUser = s.value(QStringLiteral("Line/AuthUser")).trimmed();
    l.transport = Transport(pick("Line/Transport", TransportCaption, {"udp", "tcp", "tls"}, 0));
    l.caFile = s.value(QStringLiteral("Line/CaFile")).trimmed();
    l.srtp = Srtp(pick("Line/Srtp", SrtpCaption, {"off", "optional", "required"}, 0));
    l.sipPort = qBound(0, s.intValue(QStringLiteral("Line/SipPort"), 0), 65535);
    l.rtpPorts = s.value(QStringLiteral("Line/RtpPorts")).trimmed();
    l.symmetricRtp = s.value(QStringLiteral("Line/SymmetricRtp")) == QLatin1String("1");
    l.keys = Keys(pick("Line/Dtmf", KeysCaption, {"rfc4733", "info", "inband"}, 0));
    l.local = s.value(QStringLiteral("Line/Local")).trimmed();
    l.mediaTimeout = qMax(0, s.intValue(QStringLiteral("Line/MediaTimeout"), 0));
    // Kept as written, out of range too: the library's check then names the field rather than a silent clamp.
    l.ringTimeout = s.intValue(QStringLiteral("Line/RingTimeout"), DefaultRingTimeout);
    l.followRedirect = s.value(QStringLiteral("Line/FollowRedirect"), QStringLiteral("1")) != QLatin1String("0");
    l.practiceMenu = PracticeMenu(pick("Line/PracticeMenu", PracticeMenuCaption, {"open", "strict"}, 0));
    // Kept as written, like the ring time-out: the library's check names it when it is out of range.
    l.practiceAnswerTimeout = s.intValue(QStringLiteral("Line/PracticeAnswerTimeout"), DefaultPracticeAnswerTimeout);
    return l;
}

bool LineSettings::save() const {
    Settings s;
    bool written = true;
    written &= s.setValue(QStringLiteral("Line/Kind"), kind == Kind::Sip ? QStringLiteral("sip") : QStringLiteral("sim"));
    written &= s.setValue(QStringLiteral("Line/Host"), host);
    written &= s.setValue(QStringLiteral("Line/Register"), registerOn ? QStringLiteral("1") : QStringLiteral("0"));
    written &= s.setValue(QStringLiteral("Line/User"), user);
    written &= s.setValue(QStringLiteral("Line/AuthUser"), authUser);
    written &= s.setValue(QStringLiteral("Line/Transport"), QString::fromLatin1(transportWord(transport)));
    written &= s.setValue(QStringLiteral("Line/CaFile"), caFile);
    written &= s.setValue(QStringLiteral("Line/Srtp"), QString::fromLatin1(srtpWord(srtp)));
    written &= s.setValue(QStringLiteral("Line/SipPort"), QString::number(sipPort));
    written &= s.setValue(QStringLiteral("Line/RtpPorts"), rtpPorts);
    written &= s.setValue(QStringLiteral("Line/SymmetricRtp"), symmetricRtp ? QStringLiteral("1") : QStringLiteral("0"));
    written &= s.setValue(QStringLiteral("Line/Dtmf"), QString::fromLatin1(keysWord(keys)));
    written &= s.setValue(QStringLiteral("Line/Local"), local);
    written &= s.setValue(QStringLiteral("Line/RingTimeout"), QString::number(ringTimeout));
    written &=
        s.setValue(QStringLiteral("Line/FollowRedirect"), followRedirect ? QStringLiteral("1") : QStringLiteral("0"));
    written &= s.setValue(QStringLiteral("Line/PracticeMenu"),
                          practiceMenu == PracticeMenu::Strict ? QStringLiteral("strict") : QStringLiteral("open"));
    written &= s.setValue(QStringLiteral("Line/PracticeAnswerTimeout"), QString::number(practiceAnswerTimeout));
    return written;
}

const PasswordStore::Slot& LineSettings::passwordSlot() {
    static const PasswordStore::Slot slot{QStringLiteral("Line/Password"), QByteArrayLiteral("trelwick line password v1")};
    return slot;
}

QString LineSettings::passwordTrouble(PasswordStore::Trouble trouble, bool inWindow) {
    switch (trouble) {
    case PasswordStore::Trouble::SealDoesNotOpen:
        return inWindow ? QStringLiteral("保存的线路密码无法解开（数据库密码已更改），请重新输入密码。")
                        : QStringLiteral("保存的线路密码无法解开（数据库密码已更改），请在线路设置中重新输入密码");
    case PasswordStore::Trouble::KeyringAway:
        return QStringLiteral("线路密码保存在桌面密钥环中，但现在读不到密钥环（没有运行或没有解锁）。请解锁密钥环，或%1"
                              "重新输入密码。")
            .arg(inWindow ? QString() : QStringLiteral("在线路设置中"));
    case PasswordStore::Trouble::KeyringLost:
        return QStringLiteral("桌面密钥环中找不到保存的线路密码，请%1重新输入密码。")
            .arg(inWindow ? QString() : QStringLiteral("在线路设置中"));
    default:
        return {};
    }
}

QString LineSettings::problem() const {
    // Which line to run is never guessed; the practice line is handed none of the SIP fields, so nothing else they
    // hold can keep it from running, and the SIP line none of the practice line's.
    const QString practiceMenuCaption = QString::fromUtf8(PracticeMenuCaption);
    if (unlisted.contains(QString::fromUtf8(KindCaption))) return QString::fromUtf8(KindCaption);
    if (kind != Kind::Sip) return unlisted.contains(practiceMenuCaption) ? practiceMenuCaption : QString();
    for (const QString& caption : unlisted)
        if (caption != practiceMenuCaption) return caption;
    for (const auto& [caption, text] :
         {std::pair{"用户名", user}, std::pair{"认证用户名", authUser}, std::pair{"本机地址", local},
          std::pair{"服务器地址", host}, std::pair{"RTP端口范围", rtpPorts}})
        if (!oneLine(text) || text.contains(QLatin1Char(' '))) return QString::fromUtf8(caption);
    // A file name may hold blanks, never a line break that would start a setting of its own.
    if (!oneLine(caFile)) return QStringLiteral("CA证书文件");
    if (!validHost(host)) return QStringLiteral("服务器地址");
    if (registerOn && user.isEmpty()) return QStringLiteral("用户名");
    if (!local.isEmpty() && !validHost(local)) return QStringLiteral("本机地址");
    return {};
}

QByteArray LineSettings::configText(const QString& password) const {
    // The practice line takes nothing else: SIP fields left over from an earlier account cannot keep it from opening.
    // Its open menu is the library's default, so only the strict one is written (UBOX_SIM_MENU of a test then holds
    // for the open one).
    if (kind != Kind::Sip) {
        if (practiceMenu != PracticeMenu::Strict) return QByteArrayLiteral("line=sim\n");
        return "line=sim\npractice_menu=strict\npractice_answer_timeout=" + QByteArray::number(practiceAnswerTimeout) +
               '\n';
    }
    QStringList lines;
    lines << QStringLiteral("line=sip");
    lines << QStringLiteral("host=") + host;
    lines << QStringLiteral("register=") + (registerOn ? QStringLiteral("1") : QStringLiteral("0"));
    lines << QStringLiteral("user=") + user;
    lines << QStringLiteral("auth_user=") + (authUser.isEmpty() ? user : authUser);
    // A password with a line break would smuggle settings of its own into the text: it is not sent.
    lines << QStringLiteral("password=") + (oneLine(password) ? password : QString());
    lines << QStringLiteral("transport=") + QString::fromLatin1(transportWord(transport));
    if (transport == Transport::Tls && !caFile.isEmpty()) lines << QStringLiteral("ca_file=") + caFile;
    if (srtp != Srtp::Off) lines << QStringLiteral("srtp=") + QString::fromLatin1(srtpWord(srtp));
    lines << QStringLiteral("dtmf=") + QString::fromLatin1(keysWord(keys));
    if (!local.isEmpty()) lines << QStringLiteral("local=") + local;
    if (sipPort > 0) lines << QStringLiteral("sip_port=") + QString::number(sipPort);
    if (!rtpPorts.isEmpty()) lines << QStringLiteral("rtp_ports=") + rtpPorts;
    if (symmetricRtp) lines << QStringLiteral("symmetric_rtp=1");
    if (mediaTimeout > 0) lines << QStringLiteral("media_timeout=") + QString::number(mediaTimeout);
    // Always written: the line then rings and redirects as the window shows, whatever a library takes by default.
    lines << QStringLiteral("ring_timeout=") + QString::number(ringTimeout);
    lines << QStringLiteral("follow_redirect=") + (followRedirect ? QStringLiteral("1") : QStringLiteral("0"));
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

QString LineSettings::summary() const {
    if (kind != Kind::Sip) return QStringLiteral("练习线路");
    QString s =
        QStringLiteral("SIP线路 ") + host + QLatin1Char(' ') + QString::fromLatin1(transportWord(transport)).toUpper();
    if (srtp == Srtp::Required) s += QStringLiteral(" SRTP必须");
    if (srtp == Srtp::Optional) s += QStringLiteral(" SRTP可选");
    s += registerOn ? QStringLiteral(" 注册用户：") + user : QStringLiteral(" 不注册");
    return s;
}

QString LineSettings::display() const {
    if (kind != Kind::Sip) return QStringLiteral("练习线路");
    QString text = QStringLiteral("SIP ") + host;
    // Only TLS is named; UDP and TCP look alike in the label.
    if (transport == Transport::Tls) text += QStringLiteral(" (TLS)");
    return text;
}
