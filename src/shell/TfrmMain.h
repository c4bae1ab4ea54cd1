#pragma once
#include "shell/MainMenu.h"

#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <memory>

class AreaCodeEntry;
class DebugMemo;
class FirstSteps;
class GroupBar;
class GroupProgress;
class PassengerPanel;
class ProcessPanel;
class TelephonyPanel;

// The main window: builds its regions from the rooms' panels and wires them; behaviour lives in the rooms.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    void FormCreate();
    void FormShow();
    // Ctrl+Alt+I (whatever other modifiers) toggles the diagnostic memo; the key is not consumed.
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void X1Click();
    void SetColor();

    // regions
    QToolBar* ObjectToolbar;
    QToolButton* AccountAdmin;
    QToolButton* ImportDetail;
    GroupBar* groupBar;
    QTabWidget* PageControl;
    PassengerPanel* passengers;
    FirstSteps* firstSteps;   // in the passengers' place while there is no group
    QStackedWidget* listArea; // holds the two
    DebugMemo* Debug;
    QSplitter* Splitter1;
    TelephonyPanel* telephony;
    AreaCodeEntry* areaCode;
    ProcessPanel* processPanel;
    QStatusBar* RzStatusBar1;
    QLabel* VersionStatus;
    QLabel* StatusTips;
    QLabel* ScrollTips;
    QLabel* UpdateIcon;
    GroupProgress* groupProgress;
    std::unique_ptr<MainMenu> menu;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildToolbar();
    void buildCentre();
    void buildStatusBar();
    void wireRooms();
    // The first steps while the database holds no group, the passenger list as soon as one exists.
    void showListOrFirstSteps();

    bool m_shown = false;
    QString m_listedGroup; // the group whose passengers the list shows
};
