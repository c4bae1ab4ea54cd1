#include "shell/TfrmAbout.h"

#include "common/AppInfo.h"
#include "common/Icons.h"
#include "common/Settings.h"
#include "shell/HelpAddresses.h"

#include <QKeyEvent>
#include <QScreen>

namespace {
struct ContactLine {
    const char* key;
    QPoint at;
};
const ContactLine Lines[3] = {{"About/Line1", {29, 216}}, {"About/Line2", {29, 234}}, {"About/Line3", {28, 252}}};

// Without lines of their own, the about window names the web site and feedback address the help menu opens; a
// third line (messaging, telephone) shows only when set.
QString fallbackLine(int i) {
    if (i == 0) return QStringLiteral("网址：") + HelpAddresses::site();
    if (i == 1) return QStringLiteral("邮箱：") + HelpAddresses::feedback();
    return {};
}
} // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(469, 309);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 469, 309);
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { border: 1px solid black; background: white; }"));
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(1, 1, 467, 307);
    Image2->setPixmap(Icons::about().copy(1, 1, 467, 307));

    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(12);
    Version = new QLabel(Panel1);
    Version->setObjectName(QStringLiteral("_Version"));
    Version->setFont(font);
    Version->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Version->move(18, 12);
    for (int i = 0; i < 3; ++i) {
        Contact[i] = new QLabel(Panel1);
        Contact[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        Contact[i]->setFont(font);
        Contact[i]->setStyleSheet(QStringLiteral("color: rgb(20,40,90); background: transparent;"));
        Contact[i]->move(Lines[i].at);
    }
    for (QWidget* w : {static_cast<QWidget*>(Image2), static_cast<QWidget*>(Version), static_cast<QWidget*>(Contact[0]),
                       static_cast<QWidget*>(Contact[1]), static_cast<QWidget*>(Contact[2])})
        w->installEventFilter(this);
}

void TfrmAbout::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TfrmAbout::FormShow() {
    Version->setText(QStringLiteral("版本：") + AppInfo::versionText());
    Version->adjustSize();
    const Settings settings;
    for (int i = 0; i < 3; ++i) {
        // A line left empty in the settings is hidden rather than shown as a bare label.
        const QString line = settings.value(QString::fromLatin1(Lines[i].key), fallbackLine(i)).trimmed();
        Contact[i]->setText(line);
        Contact[i]->adjustSize();
        Contact[i]->setVisible(!line.isEmpty());
    }
}

void TfrmAbout::Image2Click() {
    close();
}

void TfrmAbout::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if ((key == Qt::Key_W && (modifiers & Qt::ControlModifier)) || key == Qt::Key_Escape) close();
}

// Every key comes here first and only Ctrl+W and Escape do anything; Enter does not close the window.
void TfrmAbout::keyPressEvent(QKeyEvent* e) {
    FormKeyDown(e->key(), e->modifiers());
    e->accept();
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease) {
        Image2Click();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
