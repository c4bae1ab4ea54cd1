/*
 * Lays the lines out in one pass and paints them in a second. The first pass only measures and
 * stores line indexes per page; the painter is created after it, so a cancel during layout leaves
 * nothing painted. Both passes take their heights from heightOf(), which keeps the painted lines
 * within the pages planned for them.
 */
#include "report/ReportPages.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace ReportPages {
namespace {

using BookingReport::Line;

QFont fontFor(Line::Kind kind) {
    // The one CJK font the program's package brings; embedded in the PDF as a subset.
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    f.setPointSizeF(kind == Line::Title ? 16 : kind == Line::Heading ? 12 : 10.5);
    f.setBold(kind == Line::Title || kind == Line::Heading || kind == Line::Columns);
    return f;
}

// Space a line takes, in device pixels, with room above a heading.
int heightOf(const Line& line, QPaintDevice& device) {
    // Measured for the device, so the result follows its resolution. A font height of 40 gives 80
    // for a heading, 60 for a title and 50 for the rest.
    const int h = QFontMetrics(fontFor(line.kind), &device).height();
    return line.kind == Line::Heading ? h * 2 : line.kind == Line::Title ? h + h / 2 : h + h / 4;
}

} // namespace

int paint(QPagedPaintDevice& device, const QList<Line>& lines, const std::function<bool(qsizetype done)>& step) {
    // Set first, since the area and the positions below derive from the page layout.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 18, 15),
                                     QPageLayout::Millimeter));
    const QRect area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const int footer = QFontMetrics(fontFor(Line::Note), &device).height() * 2;
    const int bottom = area.height() - footer;

    // Pages first, so that every foot can give the number of pages.
    QList<QList<qsizetype>> pages{{}};
    int y = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (step && !step(i)) return 0;
        int need = heightOf(lines[i], device);
        // A heading or column titles go with the line after them.
        if ((lines[i].kind == Line::Heading || lines[i].kind == Line::Columns) && i + 1 < lines.size())
            need += heightOf(lines[i + 1], device) * (lines[i].kind == Line::Heading ? 2 : 1);
        // need includes what must stay with the line: a heading of 90 before column titles of 50
        // asks for 190, enough for the titles and a first row. The test for an empty page keeps a
        // line taller than the page from leaving a blank one before it.
        if (y + need > bottom && !pages.last().isEmpty()) {
            pages.append(QList<qsizetype>());
            y = 0;
        }
        pages.last().append(i);
        y += heightOf(lines[i], device);
    }

    QPainter p(&device);
    const int width = area.width();
    const int columns[3] = {0, width / 8, width * 3 / 8};
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0) device.newPage();
        y = 0;
        for (qsizetype i : pages[page]) {
            // Painting continues the count where layout ended: 40 lines report 0 to 39, then 40 to
            // 79.
            if (step && !step(lines.size() + i)) {
                p.end();
                return 0;
            }
            const Line& line = lines[i];
            p.setFont(fontFor(line.kind));
            const int h = heightOf(line, device);
            // A quarter of the spare height goes below the text and the rest above: with h 80,
            // font height 40 and descent 8 the baseline is y + 62.
            const int base =
                y + h - QFontMetrics(p.font(), &device).descent() - (h - QFontMetrics(p.font(), &device).height()) / 4;
            if (line.kind == Line::Row || line.kind == Line::Columns) {
                for (int c = 0; c < 3 && c < line.cells.size(); ++c)
                    p.drawText(columns[c], base, line.cells.at(c));
                if (line.kind == Line::Columns) p.drawLine(0, y + h, width, y + h);
            } else {
                p.drawText(line.kind == Line::Note ? columns[0] : 0, base, line.cells.value(0));
            }
            y += h;
        }
        p.setFont(fontFor(Line::Note));
        p.drawText(QRect(0, area.height() - footer, width, footer), Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("第 %1 页,共 %2 页").arg(page + 1).arg(pages.size()));
    }
    p.end();
    return int(pages.size());
}

} // namespace ReportPages
