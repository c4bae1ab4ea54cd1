#pragma once
#include "shell/ShellOpener.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

class TfrmAbout;

// The commands of the tools and help menus: calculator, the two library installers of old (which say what they mean
// here), help, web site, feedback, online update and the about window. Whatever cannot be opened is said, with what
// to open by hand.
class MenuCommands : public QObject {
    Q_OBJECT
public:
    // requestEnd ends the main program (the online update calls it before starting Update).
    MenuCommands(QWidget* mainWindow, std::function<void()> requestEnd);
    ~MenuCommands() override;

    void setOpener(std::unique_ptr<ShellOpener> opener) { m_opener = std::move(opener); }
    // Opens the line settings window (offered by the box library installer's command).
    void setLineSetup(std::function<void()> open) { m_lineSetup = std::move(open); }
    TfrmAbout* about() const { return m_about; }

    void C1Click();
    void SQLCE1Click();
    void N8Click();
    void N4Click();
    // The guide that came with the program, at a chapter's anchor when one is given ("first-use").
    void openGuide(const QString& chapter);
    void K1Click();
    void N5Click();
    void U1Click();
    void A1Click();

private:
    // Hands an address to the opener; when nothing opens it, says why and what to open by hand.
    void openAddress(const QString& address, const QString& title, const QString& why, const QString& byHand);

    QWidget* m_main;
    std::function<void()> m_requestEnd;
    std::function<void()> m_lineSetup;
    std::unique_ptr<ShellOpener> m_opener;
    TfrmAbout* m_about = nullptr;
};
