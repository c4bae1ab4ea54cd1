#include "common/DialogPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>

#include <algorithm>

namespace {

// The show event comes before the window is mapped, so the window manager is asked for the right place at once.
void centre(QWidget* dialog) {
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) return;
    QPoint client = owner->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2);
    if (QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        client.setX(std::clamp(client.x(), room.left(), std::max(room.left(), room.right() - dialog->width())));
        client.setY(std::clamp(client.y(), room.top(), std::max(room.top(), room.bottom() - dialog->height())));
    }
    // move() places the frame: subtract the frame's offset where it is known (after the first showing).
    dialog->move(client - (dialog->geometry().topLeft() - dialog->pos()));
}

class CentreOverOwner : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::Show) centre(static_cast<QWidget*>(watched));
        return false;
    }
};

// Every dialog of the program, whoever made it (progress, settings windows, the pickers, Qt's own).
class CentreEveryDialog : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && qobject_cast<QDialog*>(widget)) centre(widget);
        }
        return false;
    }
};

} // namespace

void centreOverOwner(QWidget* dialog) {
    dialog->installEventFilter(new CentreOverOwner(dialog));
}

void centreDialogsOverOwners() {
    static auto* filter = new CentreEveryDialog(qApp);
    qApp->installEventFilter(filter);
}
