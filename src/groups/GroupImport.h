#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Groups from a comma-separated file: the header line is skipped, blank lines are skipped and not counted, every
// other line becomes one group by its own statement, its five fields untrimmed and unchecked.
namespace GroupImport {

struct Result {
    int stored = 0;          // lines stored; on a failure those before it stay stored
    bool failed = false;     // the file could not be read or a line's insert failed
    bool cancelled = false;  // the operator stopped it: nothing is stored
    bool unreadable = false; // the file itself could not be read (not a regular file, missing, no permission), or the
                             // database file is in trouble: nothing stored, and not the content's fault
    QString error;           // the system's or the engine's own text when failed
    QStringList unsafeNames; // stored names (trimmed) that cannot name a recording folder, each once
};

// progress receives "正在从文件导入...(i/n)" before each line is stored. The lines go in as one transaction: a long
// import shows the progress dialog with 取消 over owner, and a cancel stores nothing.
Result run(const QString& path, const std::function<void(const QString&)>& progress, QWidget* owner = nullptr);

} // namespace GroupImport
