#pragma once
#include <QAction>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <memory>

class DebugMemo;
class TfrmSelectFrom;

// The area-code field with its picker button and the city beside it; keeps the dial caption in line with the code.
// The remembered code (the code last accepted) is the field's hint, so hovering over the field shows it, and it is
// kept in the settings for the next start.
// Rule kept throughout: the dial caption carries exactly the remembered code, and whenever the field is emptied the
// remembered code is forgotten too, so typing the same code again looks it up and sets the caption again.
class AreaCodeEntry : public QWidget {
    Q_OBJECT
public:
    // setDialCaption changes the dial button's caption (owned by the telephony panel).
    AreaCodeEntry(std::function<void(const QString&)> setDialCaption, DebugMemo* debug, QWidget* parent = nullptr);
    ~AreaCodeEntry() override;

    // The field's button and a double-click: the picker with the whole table, the remembered code forgotten.
    void CodeIDButtonClick();
    void CodeIDDblClick();
    // The focus left the field: look the text up by code or city.
    void CodeIDExit();

    QString rememberedCode() const { return CodeID->toolTip(); }
    // At start: the code accepted last time (the setting AreaCodes/LastCode), when the table still has it.
    void restoreLastCode();
    // Before the booking line is dialed: the field is looked up exactly as leaving it would (the dial button takes no
    // focus, so it may never have been left). True when the dial caption now carries the code the field shows.
    bool settle();

    // The picker's outcomes.
    void applyPick(const QString& code, const QString& city);
    void applyNone();
    void applyCancel();

    // Created on first use and kept for the rest of the run.
    TfrmSelectFrom& picker();
    TfrmSelectFrom* pickerIfCreated() const { return m_picker.get(); }

    QLineEdit* CodeID;
    QAction* CodeIDButton; // the small button at the field's right end
    QLineEdit* Tagname;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setRemembered(const QString& code);

    std::function<void(const QString&)> m_setDialCaption;
    DebugMemo* m_debug;
    std::unique_ptr<TfrmSelectFrom> m_picker;
};
