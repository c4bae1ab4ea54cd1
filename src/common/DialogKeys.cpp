#include "common/DialogKeys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// Watches the dialog itself: a button leaves Enter unhandled, so the key travels up to its window and passes here.
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != parent() || e->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(static_cast<QWidget*>(parent())->focusWidget());
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
            return false;
        if (button->isEnabled())
            button->click();
        return true;
    }
};

} // namespace

void enterPressesFocusedButton(QWidget* dialog) { dialog->installEventFilter(new EnterPresses(dialog)); }
