#pragma once
#include <QDialog>
#include <QFrame>
#include <QLabel>

// The about window: a picture in an ordinary window frame with the version and up to three contact lines (a line left
// empty in the settings is hidden). A click on it, Escape or Ctrl+W closes it; no other key does (Enter included).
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
