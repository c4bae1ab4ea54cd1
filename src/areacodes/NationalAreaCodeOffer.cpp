/*
 * Offers once to add the national area codes that _AreaNumber lacks. afterFirstShow hangs a
 * one-time event filter on a window; its first show event queues offerOnce, which compares the
 * table with the national list, asks the operator and inserts what is missing in one transaction.
 * A setting records that the question was put, so later calls return at once.
 */
#include "areacodes/NationalAreaCodeOffer.h"

#include "areacodes/AreaCodeText.h"
#include "common/Guard.h"
#include "common/Prompt.h"
#include "common/Settings.h"
#include "datastore/NationalAreaCodes.h"
#include "datastore/Query.h"
#include "datastore/TADOMain.h"
#include "datastore/Transaction.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Any non-empty value means the question has been asked.
const QString OfferedKey = QStringLiteral("AreaCodes/NationalOffered");

// Codes are trimmed before they go into the set, so one stored with blanks around it still counts
// as present.
QSet<QString> presentCodes() {
    QSet<QString> codes;
    Query q;
    q.add(QStringLiteral("select CodeID from _AreaNumber"));
    q.open();
    for (; !q.eof(); q.next())
        codes.insert(AreaCodeText::trimmed(q.fieldAsString(0)));
    return codes;
}

// Owned by the window it watches, and deletes itself once the offer has been made.
class FirstShow : public QObject {
public:
    explicit FirstShow(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            // The zero delay lets the show event finish before a question can open. The offer may
            // run for a long time, hence the guarded pointer to the window.
            QTimer::singleShot(0, this, [this, window] {
                if (window) NationalAreaCodeOffer::offerOnce(window);
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

namespace NationalAreaCodeOffer {

// When nothing is missing the setting stays unwritten, so a table that later loses codes can still
// bring up the offer.
void offerOnce(QWidget* owner) {
    Settings settings;
    if (!settings.value(OfferedKey).isEmpty()) return;
    guarded(owner, [&] {
        const QSet<QString> present = presentCodes();
        const int missing = NationalAreaCodes::missingCount(present);
        if (missing == 0) return;
        // Asked once whatever the answer: the table can still be imported by hand in the area-code picker.
        settings.setValue(OfferedKey, QStringLiteral("1"));
        const QString text = QStringLiteral("区号表中还缺少全国 %1 个长途区号（共 %2 个）。\n是否现在加入？"
                                            "已有的区号和名称保持不变。")
                                 .arg(missing)
                                 .arg(NationalAreaCodes::TableSize);
        if (!Prompt::question(owner, text, QStringLiteral("全国区号表"))) return;
        Transaction all; // every code or none
        // Read again under the lock: another seat sharing the office database may have taken the table while the
        // question was open.
        NationalAreaCodes::lockForAdding();
        const QSet<QString> now = presentCodes();
        TADOMain::instance().connection().exec(NationalAreaCodes::insertMissing(now));
        all.commit();
        // The set was read before the insert, so this counts the codes just added: if 5 were
        // missing when asked and another seat added 2 meanwhile, it says 3.
        Prompt::information(owner, QStringLiteral("已加入 %1 个区号。").arg(NationalAreaCodes::missingCount(now)),
                            QStringLiteral("全国区号表"));
    });
}

void afterFirstShow(QWidget* window) {
    new FirstShow(window);
}

} // namespace NationalAreaCodeOffer
