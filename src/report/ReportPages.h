#pragma once
#include "report/BookingReport.h"

class QPagedPaintDevice;

// Paints the report's lines on A4 pages (a PDF file or a printer), with the Chinese font embedded and "第 n 页,共 m 页"
// at the foot of each page; a heading is never left alone at the foot of a page.
namespace ReportPages {
// The number of pages painted.
int paint(QPagedPaintDevice& device, const QList<BookingReport::Line>& lines);
} // namespace ReportPages
