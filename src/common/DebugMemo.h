#pragma once
#include <QPlainTextEdit>

// The hidden diagnostic memo "_Debug": rooms append one line per event; Ctrl+Alt+I shows it.
class DebugMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DebugMemo(QWidget* parent = nullptr);
    void addLine(const QString& line);
    QStringList lines() const;
};
