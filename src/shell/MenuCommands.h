#pragma once
#include "shell/ShellOpener.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

class TfrmAbout;

// The commands of the tools and help menus: calculator, provider registration, box library installer, help, web
// site, feedback, online update and the about window.
class MenuCommands : public QObject {
    Q_OBJECT
public:
    // requestEnd ends the main program (the online update calls it before starting Update).
    MenuCommands(QWidget* mainWindow, std::function<void()> requestEnd);
    ~MenuCommands() override;

    void setOpener(std::unique_ptr<ShellOpener> opener) { m_opener = std::move(opener); }
    TfrmAbout* about() const { return m_about; }

    void C1Click();
    void SQLCE1Click();
    void N8Click();
    void N4Click();
    void K1Click();
    void N5Click();
    void U1Click();
    void A1Click();

private:
    QWidget* m_main;
    std::function<void()> m_requestEnd;
    std::unique_ptr<ShellOpener> m_opener;
    TfrmAbout* m_about = nullptr;
};
