#include "report/ReportPages.h"

#include "common/ProgramFont.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ReportPages {
namespace {

using BookingReport::Line;

QFont fontFor(Line::Kind kind) {
    // The CJK fonts the program's package brings; embedded in the PDF as subsets.
    QFont f = programFont();
    f.setPointSizeF(kind == Line::Title ? 16 : kind == Line::Heading ? 12 : 10.5);
    f.setBold(kind == Line::Title || kind == Line::Heading || kind == Line::Columns);
    return f;
}

// The text of a cell laid out in its column: one line while it fits, else wrapped at any character (names have no
// spaces to break at), each line one font height below the one before.
class CellText {
public:
    CellText(const QString& text, const QFont& font, QPaintDevice& device, int width)
        : m_layout(text, font, &device), m_lineHeight(QFontMetrics(font, &device).height()) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, m_lines * m_lineHeight));
            ++m_lines;
        }
        m_layout.endLayout();
    }
    int height() const { return std::max(1, m_lines) * m_lineHeight; }
    void draw(QPainter& p, int x, int y) const { m_layout.draw(&p, QPointF(x, y)); }

private:
    QTextLayout m_layout;
    int m_lineHeight;
    int m_lines = 0;
};

// Where the three columns of the passenger rows go: each as wide as its longest entry, the name column wrapping its
// text where the widest name would push the ID numbers off the page.
class Layout {
public:
    Layout(const QList<Line>& lines, QPaintDevice& device, int width) : m_device(device) {
        int widest[3] = {0, 0, 0};
        for (const Line& line : lines) {
            if (line.kind != Line::Row && line.kind != Line::Columns) continue;
            for (int c = 0; c < 3 && c < line.cells.size(); ++c)
                widest[c] = std::max(widest[c], widthOf(fontFor(line.kind), line.cells.at(c)));
        }
        const int gap = QFontMetrics(fontFor(Line::Row), &device).height();
        m_left[0] = 0;
        m_width[0] = widest[0];
        m_left[1] = widest[0] + gap;
        m_width[1] = std::max(gap, std::min(widest[1], width - m_left[1] - gap - widest[2]));
        m_left[2] = m_left[1] + m_width[1] + gap;
        m_width[2] = std::max(gap, width - m_left[2]);
    }

    // Space a line takes, in device pixels: with room above a heading, and a row as tall as its wrapped name.
    int heightOf(const Line& line) const {
        const QFont font = fontFor(line.kind);
        const int h = QFontMetrics(font, &m_device).height();
        if (line.kind == Line::Heading) return h * 2;
        if (line.kind == Line::Title) return h + h / 2;
        int textHeight = h;
        if (line.kind == Line::Row || line.kind == Line::Columns)
            for (int c = 0; c < 3 && c < line.cells.size(); ++c)
                if (!fits(font, c, line.cells.at(c)))
                    textHeight = std::max(textHeight, CellText(line.cells.at(c), font, m_device, m_width[c]).height());
        return textHeight + h / 4;
    }

    void paintCells(QPainter& p, const Line& line, int top) const {
        const QFont font = fontFor(line.kind);
        top += QFontMetrics(font, &m_device).height() / 8;
        for (int c = 0; c < 3 && c < line.cells.size(); ++c)
            CellText(line.cells.at(c), font, m_device, m_width[c]).draw(p, m_left[c], top);
    }

private:
    // Whole device pixels, rounded up past the fraction the text layout may add, so that a column as wide as its
    // widest entry never wraps that entry.
    int widthOf(const QFont& font, const QString& text) const {
        return int(std::ceil(QFontMetricsF(font, &m_device).horizontalAdvance(text))) + 1;
    }
    bool fits(const QFont& font, int column, const QString& text) const {
        return widthOf(font, text) <= m_width[column];
    }

    QPaintDevice& m_device;
    int m_left[3];
    int m_width[3];
};

// A line as it goes on a page: one of the report's (index), or a repeated heading or column titles (index -1).
struct Placed {
    Line line;
    qsizetype index;
};

} // namespace

int paint(QPagedPaintDevice& device, const QList<Line>& lines, const std::function<bool(qsizetype done)>& step) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 18, 15),
                                     QPageLayout::Millimeter));
    const QRect area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const int footer = QFontMetrics(fontFor(Line::Note), &device).height() * 2;
    const int bottom = area.height() - footer;
    const int width = area.width();
    const Layout layout(lines, device, width);

    // Pages first, so that every foot can give the number of pages. A section that goes on over a page break
    // begins the new page with its heading (continued) and its column titles.
    QList<QList<Placed>> pages{{}};
    int y = 0;
    const Line* heading = nullptr;
    const Line* columns = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (step && !step(i)) return 0;
        const Line& line = lines[i];
        if (line.kind == Line::Heading) {
            heading = &line;
            columns = nullptr;
        } else if (line.kind == Line::Columns) {
            columns = &line;
        }
        int need = layout.heightOf(line);
        // A heading or column titles go with the line after them.
        if ((line.kind == Line::Heading || line.kind == Line::Columns) && i + 1 < lines.size())
            need += layout.heightOf(lines[i + 1]) * (line.kind == Line::Heading ? 2 : 1);
        if (y + need > bottom && !pages.last().isEmpty()) {
            pages.append(QList<Placed>());
            y = 0;
            if (line.kind == Line::Row && heading && columns) {
                for (const Line& again :
                     {Line{Line::Heading, {heading->cells.value(0) + QStringLiteral("（续）")}}, *columns}) {
                    pages.last().append({again, -1});
                    y += layout.heightOf(again);
                }
            }
        }
        pages.last().append({line, i});
        y += layout.heightOf(line);
    }

    QPainter p(&device);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0) device.newPage();
        y = 0;
        for (const Placed& placed : pages[page]) {
            if (placed.index >= 0 && step && !step(lines.size() + placed.index)) {
                p.end();
                return 0;
            }
            const Line& line = placed.line;
            p.setFont(fontFor(line.kind));
            const int h = layout.heightOf(line);
            if (line.kind == Line::Row || line.kind == Line::Columns) {
                layout.paintCells(p, line, y);
                if (line.kind == Line::Columns) p.drawLine(0, y + h, width, y + h);
            } else {
                const QFontMetrics fm(p.font(), &device);
                const int base = y + h - fm.descent() - (h - fm.height()) / 4;
                p.drawText(0, base, line.cells.value(0));
            }
            y += h;
        }
        p.setFont(fontFor(Line::Note));
        p.drawText(QRect(0, area.height() - footer, width, footer), Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("第 %1 页，共 %2 页").arg(page + 1).arg(pages.size()));
    }
    p.end();
    return int(pages.size());
}

} // namespace ReportPages
