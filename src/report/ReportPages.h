#pragma once
#include "report/BookingReport.h"

#include <functional>

class QPagedPaintDevice;

// Paints the report's lines on A4 pages (a PDF file or a printer), with the Chinese font embedded and "第 n 页，共 m 页"
// at the foot of each page; a heading is never left alone at the foot of a page.
namespace ReportPages {
// The number of pages painted. step hears the work done out of twice the number of lines (laying out, then
// painting); when it answers false the painting stops and 0 is returned: the device holds no whole report.
int paint(QPagedPaintDevice& device, const QList<BookingReport::Line>& lines,
          const std::function<bool(qsizetype done)>& step = {});
} // namespace ReportPages
