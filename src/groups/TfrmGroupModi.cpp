#include "groups/TfrmGroupModi.h"

#include "common/DialogButtons.h"
#include "common/DialogPlacement.h"
#include "common/Guard.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "common/TextHelpers.h"
#include "groups/GroupRename.h"
#include "groups/GroupStore.h"
#include "groups/TripDate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Compares against '0' to '9' directly because QChar::isDigit would also accept digits of other
// scripts. "0315" passes; "315" fails on length and "3 15" on the blank.
bool isFourDigits(const QString& t) {
    if (t.size() != 4)
        return false;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

TfrmGroupModi::TfrmGroupModi(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGroupModi"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(347, 256);

    GroupName = new QLineEdit(this);
    GroupName->setObjectName(QStringLiteral("_GroupName"));
    TrainNumber = new QLineEdit(this);
    TrainNumber->setObjectName(QStringLiteral("_TrainNumber"));
    nDate = new QLineEdit(this);
    nDate->setObjectName(QStringLiteral("_nDate"));
    // Caps typing at four characters; shorter or non-numeric text is still possible and is caught
    // in OKClick.
    nDate->setMaxLength(4);
    nFromStation = new StationSpinEdit(this);
    nFromStation->setObjectName(QStringLiteral("_nFromStation"));
    nToStation = new StationSpinEdit(this);
    nToStation->setObjectName(QStringLiteral("_nToStation"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    const std::pair<const char*, QWidget*> rows[] = {{"分组名称:", GroupName},
                                                     {"车次:", TrainNumber},
                                                     {"日期", nDate},
                                                     {"乘车站编号", nFromStation},
                                                     {"到达站编号", nToStation}};
    int r = 0;
    for (const auto& [label, field] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), r, 0, Qt::AlignRight);
        grid->addWidget(field, r++, 1);
    }

    // Has to come before the tab order and the connections below, which use OK and Cancle.
    QHBoxLayout* buttons = makeDialogButtons(this, OK, Cancle);
    centreOverOwner(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->addLayout(grid);
    column->addStretch(1);
    column->addLayout(buttons);

    setTabOrder(GroupName, TrainNumber);
    setTabOrder(TrainNumber, nDate);
    setTabOrder(nDate, nFromStation);
    setTabOrder(nFromStation, nToStation);
    setTabOrder(nToStation, OK);
    setTabOrder(OK, Cancle);

    for (QWidget* field :
         {static_cast<QWidget*>(GroupName), static_cast<QWidget*>(TrainNumber), static_cast<QWidget*>(nDate),
          static_cast<QWidget*>(nFromStation), static_cast<QWidget*>(nToStation)})
        field->installEventFilter(this);
    // The line edit inside a spin box is an object of its own, and a filter on the spin box does
    // not see events sent to it, so it needs the filter too.
    for (StationSpinEdit* spin : {nFromStation, nToStation}) {
        if (auto* edit = spin->findChild<QLineEdit*>())
            edit->installEventFilter(this);
    }

    // OKClick runs inside guarded because it reaches the group store; cancelling only closes the
    // dialog.
    connect(OK, &QPushButton::clicked, this, [this] { guarded(this, [this] { OKClick(); }); });
    connect(Cancle, &QPushButton::clicked, this, &TfrmGroupModi::CancleClick);
}

// The same dialog object can be shown many times, so the focus returns to the group name at every
// showing instead of staying where it was left.
void TfrmGroupModi::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TfrmGroupModi::FormShow() { GroupName->setFocus(); }

// Returning true ends the event here, so a key that EnterToTab has used does not also reach the
// field or a default button. For the plain line edits the parent is the dialog, the cast gives
// null and the field itself is passed on.
bool TfrmGroupModi::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* field = static_cast<QWidget*>(watched);
        // A spin edit's inner editor moves on as its spin edit does.
        if (auto* spin = qobject_cast<StationSpinEdit*>(field->parentWidget()))
            field = spin;
        if (EnterToTab(field, static_cast<QKeyEvent*>(e)))
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Returns void so that OKClick can leave with "return refuse(...)"; as accept() is then not
// reached, the dialog stays open with the entries intact.
void TfrmGroupModi::refuse(const QString& text, QWidget* field) {
    Prompt::warning(this, text);
    field->setFocus();
}

void TfrmGroupModi::OKClick() {
    // Whatever is still being typed in a station box counts as left.
    nFromStation->coerce();
    nToStation->coerce();

    const QString name = GroupName->text().trimmed();
    if (name.isEmpty())
        return refuse(QStringLiteral("请输入分组名称."), GroupName);
    if (!RecordingPaths::isSafeName(name))
        return refuse(RecordingPaths::unsafeGroupMessage(name), GroupName);
    const QString train = TrainNumber->text().trimmed();
    if (train.isEmpty())
        return refuse(QStringLiteral("请输入车次."), TrainNumber);
    const QString date = nDate->text();
    if (date.trimmed().isEmpty())
        return refuse(QStringLiteral("请输入日期."), nDate);
    if (!isFourDigits(date))
        return refuse(QStringLiteral("输入日期格式不正确,要求必须是4位数字形式."), nDate);
    // The booking line refuses a day that does not exist, and every key after it lands in the wrong field.
    if (!TripDate::isMonthDay(date))
        return refuse(QStringLiteral("日期“%1”不是一年中的某一天，请输入").arg(date) + TripDate::formText() +
                          QStringLiteral("。"),
                      nDate);
    if (GroupStore::countNamed(name, Tag) != 0)
        return refuse(QStringLiteral("分组名称:\"") + name + QStringLiteral("\" 已存在,请重新输入."), GroupName);

    if (Tag == 0) {
        GroupStore::insert(name, train, date, nFromStation->value(), nToStation->value());
    } else {
        const QString oldName = GroupStore::nameOf(Tag);
        const QString clash = GroupRename::clash(oldName, name);
        if (!clash.isEmpty()) return refuse(clash, GroupName);
        GroupRename::update(Tag, oldName, name, train, date, nFromStation->value(), nToStation->value());
    }
    accept();
}

void TfrmGroupModi::CancleClick() { reject(); }
