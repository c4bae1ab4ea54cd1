#pragma once
#include "sheets/preview/ImportPreview.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>

// Answers the next import preview as an operator would, once it has read its sheet: what it shows is recorded, look()
// may act on it (tick a choice, pick another sheet and wait again by returning false), then 确定 (when it is offered)
// or 取消 is clicked. Waits at most about 30 s, then closes the preview, so a test can never hang on it.
class PreviewAnswer {
public:
    enum Press { Ok, Cancel };

    explicit PreviewAnswer(Press press, std::function<bool(Sheets::ImportPreview&)> look = {})
        : m_press(press), m_look(std::move(look)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(5);
    }

    bool seen = false;      // a preview came and was answered
    bool okOffered = false; // 确定 could be clicked
    QString title, sheet, sheetNote, header, columns, summary;
    QStringList sheets;
    // One per row shown: "row|value|value|…|outcome".
    QStringList rows;

private:
    void poll() {
        Sheets::ImportPreview* preview = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<Sheets::ImportPreview*>(w); p && p->isVisible()) preview = p;
        if (++m_polls > 6000) {
            m_poll.stop();
            if (preview) preview->reject();
            return;
        }
        if (!preview || !preview->finished()) return;
        if (m_look && !m_look(*preview)) return;
        m_poll.stop();
        seen = true;
        title = preview->windowTitle();
        const auto* box = preview->findChild<QComboBox*>(QStringLiteral("_Sheet"));
        sheet = box->currentText();
        for (int i = 0; i < box->count(); ++i)
            sheets.append(box->itemText(i));
        sheetNote = preview->findChild<QLabel*>(QStringLiteral("_SheetNote"))->text();
        header = preview->findChild<QLabel*>(QStringLiteral("_Header"))->text();
        columns = preview->findChild<QLabel*>(QStringLiteral("_Columns"))->text();
        summary = preview->findChild<QLabel*>(QStringLiteral("_Summary"))->text();
        const QAbstractItemModel* model = preview->findChild<QTableView*>(QStringLiteral("_Rows"))->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells.append(model->index(r, c).data().toString());
            rows.append(cells.join(QLatin1Char('|')));
        }
        auto* ok = preview->findChild<QPushButton*>(QStringLiteral("_OK"));
        okOffered = ok->isEnabled();
        if (m_press == Ok && okOffered)
            ok->click();
        else
            preview->findChild<QPushButton*>(QStringLiteral("_Cancel"))->click();
    }

    Press m_press;
    std::function<bool(Sheets::ImportPreview&)> m_look;
    QTimer m_poll;
    int m_polls = 0;
};
