#include "shell/TfrmAbout.h"

#include "common/AppInfo.h"
#include "common/Icons.h"
#include "common/Settings.h"

#include <QKeyEvent>
#include <QScreen>

namespace {
struct ContactLine {
    const char* key;
    const char* fallback;
    QPoint at;
};
const ContactLine Lines[3] = {{"About/Line1", "网址：http://www.trelwick.example/", {29, 216}},
                              {"About/Line2", "邮箱：support@trelwick.example", {29, 234}},
                              {"About/Line3", "即时通讯：80000000", {28, 252}}};
} // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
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
        Contact[i]->setText(settings.value(QString::fromLatin1(Lines[i].key), QString::fromUtf8(Lines[i].fallback)));
        Contact[i]->adjustSize();
    }
}

void TfrmAbout::Image2Click() {
    close();
}

void TfrmAbout::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_W && (modifiers & Qt::ControlModifier)) close();
}

// Every key comes here first and only Ctrl+W does anything; the dialog's own Escape and Enter handling is skipped.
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
