#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// The one place that talks to the operator through message boxes, the input box and file dialogs.
// In test mode nothing is shown: answers come from a queue and every prompt is recorded.
namespace Prompt {

enum class Icon { None, Information, Warning, Critical, Question };
enum Button { Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };

// Shows a modal message box owned by owner; returns the button chosen (Cancel when the box was closed otherwise).
int message(QWidget* owner, const QString& title, const QString& text, Icon icon, int buttons = Ok,
            int defaultButton = 0);

// The program's usual boxes, titled "提示" unless a title is given.
void information(QWidget* owner, const QString& text, const QString& title = QStringLiteral("提示"));
void warning(QWidget* owner, const QString& text, const QString& title = QStringLiteral("提示"));
void error(QWidget* owner, const QString& text, const QString& title = QStringLiteral("提示"));
// Question icon with Yes and No; true on Yes.
bool question(QWidget* owner, const QString& text, const QString& title = QStringLiteral("提示"));
// The same with No as the default button: for questions where Enter must not say yes by itself.
bool questionDefaultNo(QWidget* owner, const QString& text, const QString& title = QStringLiteral("提示"));

// Input box: true and value set when accepted.
bool input(QWidget* owner, const QString& title, const QString& label, QString& value);

// File dialogs; an empty result means cancelled. filter uses Qt's form, e.g. "CSV 文件 (*.csv)".
// They open in the folder of the last file chosen (kept in the settings), else in the home folder.
QString openFile(QWidget* owner, const QString& title, const QString& filter);
// With defaultSuffix, a name without an extension gets it, and an existing file of the final name is replaced only
// when the operator says so (the question is one of the recorded prompts). With startFolder the dialog opens there.
QString saveFile(QWidget* owner, const QString& title, const QString& filter, const QString& suggested = {},
                 const QString& defaultSuffix = {}, const QString& startFolder = {});
// The folder the next file dialog opens in.
QString lastFolder();

// What a prompt showed, for tests.
struct Shown {
    QString kind; // "message", "input", "open", "save"
    QString title;
    QString text; // message text, input label, or the dialog's filter
    Icon icon = Icon::None;
    int buttons = 0;
    QPointer<QWidget> owner;
    QString suggested; // input's initial value or save dialog's suggested name
    QString folder;    // the folder a file dialog opened in
};

namespace Test {
// Switches test mode on (and clears queue and record).
void enable();
void disable();
// Queues the answer to the next message box (a Button value).
void answer(int button);
// Queues the text of the next input box, open or save dialog; cancel() queues a refusal.
void answerText(const QString& text);
void cancel();
const QList<Shown>& shown();
QStringList texts();
void clearShown();
// Unused answers and prompts that needed an answer but found none; empty when the script matched.
QStringList problems();
} // namespace Test

} // namespace Prompt
