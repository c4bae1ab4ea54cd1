/*
 * Edits one area-code row in a small modal form. The caller fills the two fields and Tag before
 * showing it; OKClick trims and checks the input, looks for another row with the same code, then
 * inserts or updates. A refused input leaves the dialog open with the focus on the field
 * concerned, so the caller sees Accepted only after the statement has run.
 */
#include "areacodes/TfrmEditFrom.h"

#include "areacodes/AreaCodeText.h"
#include "common/DialogButtons.h"
#include "common/Guard.h"
#include "common/Prompt.h"
#include "common/TextHelpers.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

// There is no parent, so whoever creates the form must delete it. The title hint alone asks for a
// title bar without a close button.
TfrmEditFrom::TfrmEditFrom() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmEditFrom"));
    setFixedSize(293, 164);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 20, 24, 16);
    grid->setVerticalSpacing(10);
    CodeID = new QLineEdit(this);
    CodeID->setObjectName(QStringLiteral("_CodeID"));
    CodeID->setMaxLength(12);
    Tagname = new QLineEdit(this);
    Tagname->setObjectName(QStringLiteral("_Tagname"));
    Tagname->setMaxLength(64);
    grid->addWidget(new QLabel(QStringLiteral("区号:"), this), 0, 0);
    grid->addWidget(CodeID, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("城市:"), this), 1, 0);
    grid->addWidget(Tagname, 1, 1);
    // Must come before the connects below: nothing else in the constructor sets OK and Cancle.
    QHBoxLayout* buttons = makeDialogButtons(this, OK, Cancle);
    grid->addLayout(buttons, 2, 0, 1, 2);
    CodeID->installEventFilter(this);
    Tagname->installEventFilter(this);
    connect(OK, &QPushButton::clicked, this, &TfrmEditFrom::OKClick);
    connect(Cancle, &QPushButton::clicked, this, &TfrmEditFrom::CancleClick);
}

// Runs at each show, so a form that is used again starts with the focus on the code and not where
// it was left.
void TfrmEditFrom::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

bool TfrmEditFrom::eventFilter(QObject* watched, QEvent* e) {
    // The result of EnterToTab decides whether the field still receives the key.
    if ((watched == CodeID || watched == Tagname) && e->type() == QEvent::KeyPress)
        return EnterToTab(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(e));
    return QDialog::eventFilter(watched, e);
}

void TfrmEditFrom::FormShow() {
    CodeID->setFocus();
}

void TfrmEditFrom::refuse(QLineEdit* field, const QString& text) {
    Prompt::warning(this, text);
    field->setFocus();
}

void TfrmEditFrom::OKClick() {
    // Trimming comes first, so a field holding only blanks is refused as empty, and the trimmed
    // text is what gets compared and stored.
    const QString code = AreaCodeText::trimmed(CodeID->text());
    const QString city = AreaCodeText::trimmed(Tagname->text());
    if (code.isEmpty()) return refuse(CodeID, QStringLiteral("请输入区号."));
    if (city.isEmpty()) return refuse(Tagname, QStringLiteral("请输入城市."));
    if (!IsNumericText(code)) return refuse(CodeID, QStringLiteral("输入的区号格式不对."));
    guarded(this, [&] {
        Query count;
        // For a new row (Tag 0) any row with this code is a duplicate. With Tag 7 the row with
        // uniqid 7 is left out, so changing only its city does not collide with its own code.
        count.add(QStringLiteral("select count(*) from _AreaNumber where CodeID=") + SqlText::literal(code) +
                  (Tag == 0 ? QString() : QStringLiteral(" and uniqid<>") + QString::number(Tag)));
        count.open();
        const qint64 existing = count.fieldAsInteger(0);
        count.close();
        // This return leaves only the lambda; nothing follows it in OKClick, so the dialog stays
        // open.
        if (existing != 0)
            return refuse(CodeID, QStringLiteral("区号:\"") + code + QStringLiteral("\" 已存在,请重新输入."));
        Query store;
        if (Tag == 0) {
            store.add(QStringLiteral("Insert Into _AreaNumber(CodeID,Tagname)"));
            store.add(QStringLiteral("select"));
            store.add(SqlText::literal(code));
            store.add(QLatin1Char(',') + SqlText::literal(city));
        } else {
            // The row is found by uniqid because its code may be the very thing that changed.
            store.add(QStringLiteral("update _AreaNumber set"));
            store.add(QStringLiteral("CodeID=") + SqlText::literal(code));
            store.add(QStringLiteral(",Tagname=") + SqlText::literal(city));
            store.add(QStringLiteral("where uniqid=") + QString::number(Tag));
        }
        store.execSQL();
        // An exception from execSQL skips this line, and the typed text stays in the fields.
        accept();
    });
}

void TfrmEditFrom::CancleClick() {
    reject();
}
