#include "report/ReportCommand.h"

#include "common/Guard.h"
#include "common/LongTask.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "groups/SelectedGroup.h"
#include "report/BookingReport.h"
#include "report/ReportPages.h"

#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

#include <optional>
#include <stdexcept>

namespace ReportCommand {
namespace {

// The group's report with the operator's answer about ID numbers; nothing when no group is selected.
std::optional<QList<BookingReport::Line>> askReport(QWidget* owner, const SelectedGroup& group) {
    bool ok = false;
    const qint64 id = group.value().trimmed().toLongLong(&ok);
    if (group.index() < 0 || !ok) {
        Prompt::warning(owner, QStringLiteral("请选择分组."));
        return std::nullopt;
    }
    const bool full = Prompt::question(
        owner, QStringLiteral("报告中是否显示完整的身份证号？\r\n选“否”只显示前 6 位和后 4 位，其余以 * 代替。"));
    std::optional<QList<BookingReport::Line>> lines;
    guarded(owner, [&] {
        lines = BookingReport::lines(BookingReport::load(id, group.name(), group.trainNumber(), group.date(),
                                                         group.fromStation(), group.toStation()),
                                     full);
    });
    return lines;
}

std::function<bool(qsizetype)> stepper(LongTask& task) {
    return [&task](qsizetype done) { return task.step(int(done)); };
}

} // namespace

PrinterChooser& printerChooser() {
    static PrinterChooser chooser = [](QPrinter& printer, QWidget* owner) {
        QPrintDialog dialog(&printer, owner);
        dialog.setWindowTitle(QStringLiteral("打印订票报告"));
        return dialog.exec() == QDialog::Accepted;
    };
    return chooser;
}

void saveClick(QWidget* owner, const SelectedGroup& group) {
    const auto lines = askReport(owner, group);
    if (!lines) return;
    const QString name = RecordingPaths::isSafeName(group.name()) ? group.name() : QString();
    const QString path = Prompt::saveFile(owner, QStringLiteral("订票报告"), QStringLiteral("PDF 文件 (*.pdf)"),
                                          name + QStringLiteral("订票报告.pdf"), QStringLiteral("pdf"));
    if (path.isEmpty()) return;
    bool cancelled = false;
    const bool written = guarded(owner, [&] {
        // Written whole or not at all: the file appears under its name only once the last page is out.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()).toStdString());
        {
            QPdfWriter pdf(&file);
            pdf.setResolution(300);
            pdf.setTitle(QStringLiteral("订票报告"));
            pdf.setCreator(QStringLiteral("Trelwick"));
            LongTask task(owner, QStringLiteral("正在生成订票报告..."), int(lines->size() * 2));
            cancelled = ReportPages::paint(pdf, *lines, stepper(task)) == 0;
        }
        // A cancelled report is dropped with its temporary file: the file at the path stays as it was.
        if (cancelled) {
            file.cancelWriting();
            return;
        }
        if (!file.commit())
            throw std::runtime_error(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()).toStdString());
    });
    if (cancelled)
        Prompt::information(owner, QStringLiteral("订票报告已取消，文件没有改动。"));
    else if (written)
        Prompt::information(owner, QStringLiteral("订票报告已保存。"));
}

void printClick(QWidget* owner, const SelectedGroup& group) {
    const auto lines = askReport(owner, group);
    if (!lines) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("订票报告"));
    if (!printerChooser()(printer, owner)) return;
    bool cancelled = false;
    guarded(owner, [&] {
        LongTask task(owner, QStringLiteral("正在打印订票报告..."), int(lines->size() * 2));
        // The print system takes every page handed to it and offers no way back: 取消 is honoured while the pages are
        // laid out, before the printer gets anything, and goes away once the first page is painted.
        const qsizetype laidOut = lines->size();
        const auto step = [&task, laidOut](qsizetype done) {
            if (done == laidOut) task.lockIn();
            return task.step(int(done));
        };
        cancelled = ReportPages::paint(printer, *lines, step) == 0;
    });
    if (cancelled) Prompt::information(owner, QStringLiteral("打印已取消，没有打印任何内容。"));
}

} // namespace ReportCommand
