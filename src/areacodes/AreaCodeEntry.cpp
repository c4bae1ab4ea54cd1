#include "areacodes/AreaCodeEntry.h"

#include "common/Settings.h"

#include "areacodes/AreaCodeText.h"
#include "areacodes/TfrmSelectFrom.h"
#include "common/DebugMemo.h"
#include "common/Guard.h"
#include "common/Icons.h"
#include "common/Prompt.h"
#include "common/TextHelpers.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>

AreaCodeEntry::AreaCodeEntry(std::function<void(const QString&)> setDialCaption, DebugMemo* debug, QWidget* parent)
    : QWidget(parent), m_setDialCaption(std::move(setDialCaption)), m_debug(debug) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    CodeID = new QLineEdit(this);
    CodeID->setObjectName(QStringLiteral("_CodeID"));
    CodeID->setFixedWidth(70);
    CodeIDButton =
        CodeID->addAction(Icons::tool(QStringLiteral("…"), QColor(110, 110, 120)), QLineEdit::TrailingPosition);
    CodeIDButton->setObjectName(QStringLiteral("_CodeIDButton"));
    Tagname = new QLineEdit(this);
    Tagname->setObjectName(QStringLiteral("_Tagname"));
    Tagname->setFixedWidth(82);
    // The city is filled in from a lookup or a pick, so the user can reach and copy it but not
    // type it.
    Tagname->setReadOnly(true);
    QPalette pal = Tagname->palette();
    pal.setColor(QPalette::Base, QColor(255, 255, 225));
    Tagname->setPalette(pal);
    row->addWidget(CodeID);
    row->addWidget(Tagname);

    connect(CodeIDButton, &QAction::triggered, this, &AreaCodeEntry::CodeIDButtonClick);
    CodeID->installEventFilter(this);
}

AreaCodeEntry::~AreaCodeEntry() {
    // The field loses its focus while it is torn down; that is no leaving to look up.
    CodeID->removeEventFilter(this);
}

bool AreaCodeEntry::eventFilter(QObject* watched, QEvent* e) {
    if (watched != CodeID) return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::KeyPress:
        return EnterToTab(CodeID, static_cast<QKeyEvent*>(e));
    case QEvent::MouseButtonDblClick:
        CodeIDDblClick();
        // Swallowed, so the line edit does not also select the word under the mouse.
        return true;
    case QEvent::FocusOut: {
        // Only a move to another control is leaving the field; a message box or the picker taking the window's
        // activation is not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) CodeIDExit();
        // The line edit must still see the event to finish its own loss of focus.
        return false;
    }
    default:
        return false;
    }
}

namespace {
// The code last accepted, so that the next start dials as this one would.
const QString LastCodeKey = QStringLiteral("AreaCodes/LastCode");
} // namespace

void AreaCodeEntry::setRemembered(const QString& code) {
    CodeID->setToolTip(code);
    m_setDialCaption(AreaCodeText::dialCaption(code));
    if (Settings().value(LastCodeKey) != code) Settings().setValue(LastCodeKey, code);
}

void AreaCodeEntry::restoreLastCode() {
    const QString code = AreaCodeText::trimmed(Settings().value(LastCodeKey));
    if (code.isEmpty()) return;
    Query lookup;
    lookup.add(QStringLiteral("select * from _AreaNumber"));
    lookup.add(QStringLiteral("where CodeID = ") + SqlText::literal(code));
    lookup.open();
    if (lookup.recordCount() == 0) {
        // The table no longer has it: the caption must not carry a code the operator cannot see in the table.
        lookup.close();
        setRemembered(QString());
        return;
    }
    const QString city = lookup.fieldAsString(QStringLiteral("tagname"));
    lookup.close();
    CodeID->setText(code);
    Tagname->setText(city);
    setRemembered(code);
}

// Built on first use and then kept, so a query from an earlier showing must be replaced before
// each exec.
TfrmSelectFrom& AreaCodeEntry::picker() {
    if (!m_picker) m_picker = std::make_unique<TfrmSelectFrom>(*this);
    return *m_picker;
}

void AreaCodeEntry::CodeIDButtonClick() {
    TfrmSelectFrom& p = picker();
    p.setCurrentQuery(TfrmSelectFrom::AllRows);
    // Forgotten before showing, so that "取消" leaves no code behind.
    CodeID->setToolTip(QString());
    p.exec();
}

void AreaCodeEntry::CodeIDDblClick() {
    CodeIDButtonClick();
}

void AreaCodeEntry::CodeIDExit() {
    const QString t = AreaCodeText::trimmed(CodeID->text());
    // A blank field is a valid answer meaning no code, and needs no query.
    if (t.isEmpty()) {
        CodeID->clear();
        Tagname->clear();
        setRemembered(QString());
        return;
    }
    // With "010" already accepted, leaving the field again with "010" asks the database nothing.
    if (t == rememberedCode()) return;
    guarded(window(), [&] {
        Query lookup;
        lookup.add(QStringLiteral("select * from _AreaNumber"));
        lookup.add(QStringLiteral("where CodeID like ") + SqlText::containsPattern(t));
        lookup.add(QStringLiteral("or Tagname like ") + SqlText::containsPattern(t));
        if (m_debug && !m_debug->isHidden()) m_debug->addLine(lookup.text());
        lookup.open();
        const int rows = lookup.recordCount();
        // The remembered code stays as it was, so it differs from the typed text and settle()
        // answers false.
        if (rows == 0) {
            lookup.close();
            Prompt::warning(window(), QStringLiteral("没有符合条件的数据"));
            CodeID->setFocus();
            CodeID->selectAll();
            // When the field is being left, it drops its selection once this handler returns: select again after.
            QMetaObject::invokeMethod(CodeID, &QLineEdit::selectAll, Qt::QueuedConnection);
            return;
        }
        if (rows == 1) {
            const QString code = lookup.fieldAsString(QStringLiteral("codeid"));
            const QString city = lookup.fieldAsString(QStringLiteral("tagname"));
            lookup.close();
            CodeID->setText(code);
            Tagname->setText(city);
            // Remembered before the focus moves: if the code field still has the focus, the move
            // runs CodeIDExit again, which then stops at the comparison above.
            setRemembered(code);
            Tagname->setFocus();
            return;
        }
        const QString statement = lookup.text();
        lookup.close();
        TfrmSelectFrom& p = picker();
        p.setCurrentQuery(statement);
        p.exec();
    });
}

// Runs the same lookup as leaving the field, possibly with a prompt or the picker. True means the
// text is an accepted code or blank.
bool AreaCodeEntry::settle() {
    CodeIDExit();
    return AreaCodeText::trimmed(CodeID->text()) == rememberedCode();
}

void AreaCodeEntry::applyPick(const QString& code, const QString& city) {
    CodeID->setText(code);
    Tagname->setText(city);
    setRemembered(code);
}

void AreaCodeEntry::applyNone() {
    CodeID->clear();
    Tagname->clear();
    setRemembered(QString());
}

void AreaCodeEntry::applyCancel() {
    // The city is left as it is: it is put right the next time the field is left.
    setRemembered(rememberedCode());
    CodeID->setText(rememberedCode());
}
