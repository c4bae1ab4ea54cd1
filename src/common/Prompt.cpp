/*
 * Puts questions and file dialogs to the operator, or, in test mode, answers them from a script.
 * Each public prompt first looks at the one shared TestState: when enabled, it records what would
 * have been shown and takes its answer from the front of the queue, else it builds a modal Qt
 * dialog and waits. The short message helpers all pass through message(), and both file prompts
 * share the remembered folder. A test enables the mode first, then queues answers in the order the
 * prompts will come, and reads the problems before disabling.
 */
#include "common/Prompt.h"

#include "common/DialogPlacement.h"
#include "common/Settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <deque>
#include <variant>

namespace Prompt {
namespace {

// A type of its own keeps a refusal apart from an empty text: in input() a queued "" is accepted
// and empties the value, while a cancel returns false and leaves it.
struct Cancelled {};
using Answer = std::variant<int, QString, Cancelled>;

// One queue serves message boxes, input boxes and file dialogs alike, so a prompt that takes an
// answer meant for another shifts all those behind it.
struct TestState {
    bool enabled = false;
    std::deque<Answer> queue;
    QList<Shown> shown;
    QStringList missing;
};

// Built at first use and kept until the program ends; no lock guards it, so prompts and test calls
// belong on one thread.
TestState& state() {
    static TestState s;
    return s;
}

void record(Shown s) { state().shown.append(std::move(s)); }

// Removes the front answer whatever its kind; the caller checks the kind afterwards, so a
// mismatched answer is used up too. On an empty queue out stays as it was and the gap is noted for
// problems().
bool takeAnswer(Answer& out, const QString& what) {
    auto& s = state();
    if (s.queue.empty()) {
        s.missing.append(QStringLiteral("no answer queued for %1").arg(what));
        return false;
    }
    out = s.queue.front();
    s.queue.pop_front();
    return true;
}

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Text prompts in test mode: returns the queued text, or empty for a cancel or a missing answer.
QString scriptedText(const QString& what) {
    Answer a;
    if (!takeAnswer(a, what))
        return {};
    // Tried before the Cancelled test, so what reaches the next check is either a refusal, which
    // is a proper answer, or a button number, which is a mistake in the script.
    if (const QString* t = std::get_if<QString>(&a))
        return *t;
    if (!std::holds_alternative<Cancelled>(a))
        state().missing.append(QStringLiteral("a button was queued for %1").arg(what));
    return {};
}

// Written by remembered() and read by lastFolder(); the two must use the same key.
const QString LastFolderKey = QStringLiteral("Files/LastFolder");

// The next dialog opens where the operator last found or saved a file.
QString remembered(const QString& path) {
    // A cancelled dialog gives an empty path and so leaves the stored folder alone. Scripted paths
    // pass through here as well, so test mode also writes this setting.
    if (!path.isEmpty())
        Settings().setValue(LastFolderKey, QFileInfo(path).absolutePath());
    return path;
}

// start is a folder, or the file name to propose in it.
QString fileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter,
                   QFileDialog::AcceptMode mode, QFileDialog::Options options = {}) {
    QFileDialog dialog(owner, title, start, filter);
    dialog.setAcceptMode(mode);
    // setOptions() replaces the whole set, hence the OR with what the dialog already has.
    dialog.setOptions(dialog.options() | options);
    // Opening demands a file that exists; saving must also accept a name that is not on disk yet.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    centreOverOwner(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// The button flags are this namespace's own values, not Qt's, so they are translated on the way in
// and back on the way out. Yes | No is 0x6, for example, which adds just those two buttons from
// the table.
int message(QWidget* owner, const QString& title, const QString& text, Icon icon, int buttons, int defaultButton) {
    if (state().enabled) {
        record({QStringLiteral("message"), title, text, icon, buttons, owner, {}, {}});
        // Such a notice takes nothing from the queue: an Ok queued for it would go to the next
        // prompt that asks something, or be reported as unused.
        if (buttons == Ok)
            return Ok; // nothing to decide: a plain notice needs no scripted answer
        Answer a;
        if (!takeAnswer(a, QStringLiteral("message \"%1\"").arg(text)))
            return (buttons & Cancel) ? Cancel : No;
        if (const int* b = std::get_if<int>(&a))
            return *b;
        state().missing.append(QStringLiteral("a text was queued for message \"%1\"").arg(text));
        return No;
    }
    QMessageBox box(toQt(icon), title, text, QMessageBox::NoButton, owner);
    centreOverOwner(&box);
    // The operator's language, whatever translations the system has installed.
    const std::pair<int, std::pair<QMessageBox::StandardButton, const char*>> captions[] = {
        {Yes, {QMessageBox::Yes, "是(&Y)"}},
        {No, {QMessageBox::No, "否(&N)"}},
        {Ok, {QMessageBox::Ok, "确定"}},
        {Cancel, {QMessageBox::Cancel, "取消"}}};
    for (const auto& [flag, button] : captions) {
        if (!(buttons & flag))
            continue;
        QPushButton* added = box.addButton(button.first);
        added->setText(QString::fromUtf8(button.second));
        // With defaultButton 0 no flag matches, and the choice of default is left to Qt.
        if (flag == defaultButton)
            box.setDefaultButton(added);
    }
    // Any other result falls back to the mildest button offered: Cancel first, then No, then Ok.
    switch (box.exec()) {
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Ok: return Ok;
    default: return (buttons & Cancel) ? Cancel : (buttons & No) ? No : Ok;
    }
}

void information(QWidget* owner, const QString& text, const QString& title) {
    message(owner, title, text, Icon::Information);
}
void warning(QWidget* owner, const QString& text, const QString& title) { message(owner, title, text, Icon::Warning); }
void error(QWidget* owner, const QString& text, const QString& title) { message(owner, title, text, Icon::Critical); }
bool question(QWidget* owner, const QString& text, const QString& title) {
    return message(owner, title, text, Icon::Question, Yes | No) == Yes;
}

// Differs from question() only in the last argument, which makes message() mark No as the default.
bool questionDefaultNo(QWidget* owner, const QString& text, const QString& title) {
    return message(owner, title, text, Icon::Question, Yes | No, No) == Yes;
}

// value is both the initial text and the result; when false is returned it is unchanged.
bool input(QWidget* owner, const QString& title, const QString& label, QString& value) {
    if (state().enabled) {
        // Recorded before value is overwritten, so the record keeps the initial text.
        record({QStringLiteral("input"), title, label, Icon::None, 0, owner, value, {}});
        Answer a;
        if (!takeAnswer(a, QStringLiteral("input \"%1\"").arg(label)))
            return false;
        if (const QString* t = std::get_if<QString>(&a)) {
            value = *t;
            return true;
        }
        return false;
    }
    QInputDialog box(owner);
    box.setWindowTitle(title);
    box.setLabelText(label);
    box.setTextValue(value);
    centreOverOwner(&box);
    if (box.exec() != QDialog::Accepted)
        return false;
    value = box.textValue();
    return true;
}

// The stored folder may have been deleted or unmounted since, so it counts only while it is still
// a folder.
QString lastFolder() {
    const QString folder = Settings().value(LastFolderKey);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString openFile(QWidget* owner, const QString& title, const QString& filter) {
    const QString folder = lastFolder();
    if (state().enabled) {
        record({QStringLiteral("open"), title, filter, Icon::None, 0, owner, {}, folder});
        return remembered(scriptedText(QStringLiteral("open dialog \"%1\"").arg(title)));
    }
    return remembered(fileDialog(owner, title, folder, filter, QFileDialog::AcceptOpen));
}

// The path is settled in steps: cancel check, absolute path, extension, replace question. It is
// remembered only after the last one, so refusing to replace a file also leaves the remembered
// folder unchanged.
QString saveFile(QWidget* owner, const QString& title, const QString& filter, const QString& suggested,
                 const QString& defaultSuffix, const QString& startFolder) {
    const QString folder = startFolder.isEmpty() ? lastFolder() : startFolder;
    QString path;
    if (state().enabled) {
        record({QStringLiteral("save"), title, filter, Icon::None, 0, owner, suggested, folder});
        path = scriptedText(QStringLiteral("save dialog \"%1\"").arg(title));
    } else {
        // With a default extension the dialog would ask about the name as typed, not the file that is written.
        path = fileDialog(owner, title, QDir(folder).filePath(suggested), filter, QFileDialog::AcceptSave,
                          defaultSuffix.isEmpty() ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    }
    // Must come before the next step, which would turn an empty path into the folder itself.
    if (path.isEmpty()) return {};
    // A bare name belongs to the folder the dialog showed, never to the working folder of the process.
    if (QFileInfo(path).isRelative()) path = QDir(folder).absoluteFilePath(path);
    // Without a default suffix the real dialog has already asked about replacing. With "csv",
    // "list" becomes "list.csv" while "list.txt" stays, and the question is about that final name.
    // In test mode the question takes a second answer from the queue, after the path.
    if (!defaultSuffix.isEmpty()) {
        if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + defaultSuffix;
        if (QFileInfo::exists(path) &&
            !question(owner, QStringLiteral("文件\"%1\"已存在，是否要替换？").arg(QDir::toNativeSeparators(path))))
            return {};
    }
    return remembered(path);
}

namespace Test {

// Starts from a fresh state, so answers queued before this call are lost.
void enable() {
    state() = TestState{};
    state().enabled = true;
}
// Drops the record and the noted problems too; read them first.
void disable() { state() = TestState{}; }
void answer(int button) { state().queue.emplace_back(button); }
void answerText(const QString& text) { state().queue.emplace_back(text); }
void cancel() { state().queue.emplace_back(Cancelled{}); }
// A reference to the live record: later prompts add to it and clearShown() empties it.
const QList<Shown>& shown() { return state().shown; }
QStringList texts() {
    QStringList out;
    for (const Shown& s : state().shown)
        out.append(s.text);
    return out;
}
void clearShown() { state().shown.clear(); }
// Reading clears nothing. Two answers queued for a single question give one line here, saying that
// 1 was left unused.
QStringList problems() {
    QStringList out = state().missing;
    if (!state().queue.empty())
        out.append(QStringLiteral("%1 queued answer(s) left unused").arg(state().queue.size()));
    return out;
}

} // namespace Test
} // namespace Prompt
