#pragma once
#include <functional>

class QPrinter;
class QWidget;
class SelectedGroup;

// 文件 → 订票报告 / 打印订票报告: the selected group's booking report, saved as a PDF or sent to a printer. ID numbers
// are masked unless the operator asks for them whole.
namespace ReportCommand {

void saveClick(QWidget* owner, const SelectedGroup& group);
void printClick(QWidget* owner, const SelectedGroup& group);

// Shows the system's print dialog for the printer; true when the operator chose to print. Tests replace it.
using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* owner)>;
PrinterChooser& printerChooser();

} // namespace ReportCommand
