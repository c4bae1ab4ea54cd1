#pragma once
#include "updater/UpdateLock.h"
#include "updater/VersionText.h"

#include <QByteArray>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <functional>

class HttpTransfer;
struct UpdateSettings;

// The Update program's one window: a moment after it appears it asks the publisher's server for the newest version
// of Trelwick, and when that is newer than the installed one it downloads the signed release, checks it and puts it
// in place of the installed program. Closing it after a finished run offers to start Trelwick.
class TfrmUpdate : public QWidget {
    Q_OBJECT
public:
    explicit TfrmUpdate(QWidget* parent = nullptr);

    void FormCreate();
    // Version text of the installed main program; "0" when it has no version note.
    QString GetBuildInfo() const;
    // The whole update run; the first call does it, later calls do nothing.
    void TimerTimer();
    // Progress of each transfer: expected < 0 is an unknown size (a busy bar), 0 a transfer without a body.
    void IdHTTPWorkBegin(qint64 expected);
    void IdHTTPWork(qint64 count);
    void CancelClick();
    // Asked on every close. While the run is under way it stops the run instead, and the window closes as soon as
    // the run has unwound (false: not yet). Afterwards it offers to start the main program.
    bool FormCloseQuery();

    QString programFolder() const { return m_folder; }
    QString mainProgramPath() const { return m_mainPath; }
    // Held while a run is under way, so a second Update on the same folder leaves everything alone.
    QString lockPath() const { return m_folder + UpdateLock::fileName(); }
    bool running() const { return m_running; }
    // Text of a grid cell by column and row; row 0 is the heading row.
    QString cell(int column, int row) const;

    // Starts a program the way the desktop would (tests record instead).
    std::function<void(const QString& path)> startProgram;

    QWidget* Panel1;
    QLabel* Label1;
    QLabel* Title;
    QLabel* Image1;
    QTableWidget* StringGrid;
    QGroupBox* GroupBox1;
    QLabel* MsgCaption;
    QProgressBar* ProgressBar;
    QPushButton* Cancel;
    QTimer* Timer;
    HttpTransfer* IdHTTP = nullptr; // made by the run, from the settings of that moment

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    enum class Check { Newer, Current, Unreachable, BadAnswer, NoHost };

    Check CheckServer(const UpdateSettings& settings, const VersionText::Numbers& installed, QByteArray& answer,
                      qint64& size);
    void ShowCheckResult(Check check);
    // Downloads, verifies and puts the release in place; returns the state text of the download item.
    QString Download(const UpdateSettings& settings, const VersionText::Numbers& installed);
    void SetStep(const QString& title, const QString& message);
    void SetCell(int column, int row, const QString& text);

    UpdateLock m_lock;
    QString m_folder;
    QString m_mainPath;
    bool m_started = false;
    bool m_ran = false;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_closeWhenDone = false;
    bool m_succeeded = false;
    bool m_closed = false;
};
