#pragma once
#include <QDialog>
#include <QFrame>
#include <QLabel>

// The about window: a frameless picture with the version and three contact lines. A click on it or Ctrl+W closes
// it; no other key does (Escape and Enter included).
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner);

    void FormShow();
    void Image2Click();
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    QFrame* Panel1;
    QLabel* Image2;
    QLabel* Version;
    QLabel* Contact[3];

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
