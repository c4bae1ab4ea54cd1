#pragma once
#include <QAction>
#include <QLineEdit>
#include <QWidget>

#include <functional>

class DebugMemo;

// The area-code field with its picker button and the city beside it; keeps the dial caption in line with the code.
class AreaCodeEntry : public QWidget {
    Q_OBJECT
public:
    // setDialCaption changes the dial button's caption (owned by the telephony panel).
    AreaCodeEntry(std::function<void(const QString&)> setDialCaption, DebugMemo* debug, QWidget* parent = nullptr);

    QLineEdit* CodeID;
    QAction* CodeIDButton; // the small button at the field's right end
    QLineEdit* Tagname;

private:
    std::function<void(const QString&)> m_setDialCaption;
    DebugMemo* m_debug;
};
