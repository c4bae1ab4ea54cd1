#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

// Adds one area code (Tag 0) or changes the row whose Uniqid is in Tag. Accepted only when the row was stored.
class TfrmEditFrom : public QDialog {
    Q_OBJECT
public:
    TfrmEditFrom();

    void FormShow();
    void OKClick();
    void CancleClick();

    QLineEdit* CodeID;
    QLineEdit* Tagname;
    QPushButton* OK;
    QPushButton* Cancle;
    qint64 Tag = 0;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Says what is wrong and puts the focus on the field to correct.
    void refuse(QLineEdit* field, const QString& text);
};
