#include "common/ColumnMemory.h"

#include "common/Settings.h"

#include <QHeaderView>
#include <QTimer>

namespace {

// Widths as "w1 w2 …" (blanks, not commas: the settings file reads a comma as a list).
class ColumnMemory : public QObject {
public:
    ColumnMemory(QHeaderView* header, const QString& key) : QObject(header), m_header(header), m_key(key) {
        m_save.setSingleShot(true);
        m_save.setInterval(500); // a drag resizes many times: the file is written once it settles
        connect(&m_save, &QTimer::timeout, this, &ColumnMemory::save);
    }
    ~ColumnMemory() override { save(); }

    void restore() {
        const QStringList widths = Settings().value(m_key).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (widths.size() != m_header->count() - 1)
            return;
        for (int c = 0; c < widths.size(); ++c) {
            bool ok = false;
            const int w = widths[c].toInt(&ok);
            if (ok && w > 0)
                m_header->resizeSection(c, w);
        }
    }

    void resized(int column) {
        // The last column follows the list's width; only the operator moves the others.
        if (column >= m_header->count() - 1)
            return;
        QStringList widths;
        for (int c = 0; c < m_header->count() - 1; ++c)
            widths.append(QString::number(m_header->sectionSize(c)));
        m_pending = widths.join(QLatin1Char(' '));
        m_save.start();
    }

private:
    void save() {
        m_save.stop();
        if (m_pending.isEmpty())
            return;
        Settings().setValue(m_key, m_pending);
        m_pending.clear();
    }

    QHeaderView* m_header;
    QString m_key;
    QString m_pending;
    QTimer m_save;
};

} // namespace

void rememberColumnWidths(QHeaderView* header, const QString& key) {
    header->setStretchLastSection(true);
    auto* memory = new ColumnMemory(header, key);
    memory->restore();
    QObject::connect(header, &QHeaderView::sectionResized, memory,
                     [memory](int column, int, int) { memory->resized(column); });
}
