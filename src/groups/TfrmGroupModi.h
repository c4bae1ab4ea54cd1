#pragma once
#include "groups/StationSpinEdit.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

// The group dialog: adds a group (Tag 0) or changes the group whose Uniqid is the Tag. It validates the entries,
// refuses a duplicate name and writes the group; it closes accepted only when the group was written.
class TfrmGroupModi : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGroupModi(QWidget* parent = nullptr);

    void FormShow();
    void OKClick();
    void CancleClick();

    qint64 Tag = 0;

    QLineEdit* GroupName;
    QLineEdit* TrainNumber;
    QLineEdit* nDate;
    StationSpinEdit* nFromStation;
    StationSpinEdit* nToStation;
    QPushButton* OK;
    QPushButton* Cancle;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Shows a refusal and puts the focus where the operator has to correct it.
    void refuse(const QString& text, QWidget* field);
};
