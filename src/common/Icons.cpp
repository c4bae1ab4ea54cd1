/*
 * Paints pictures with QPainter at fixed pixel sizes. The icons and keys start from a transparent
 * pixmap made by blank(), while banner() covers its whole area with a gradient and serves both the
 * splash and the about picture. The program's own icon is the exception: it is gathered from PNG
 * resources.
 */
#include "common/Icons.h"

#include "common/AppInfo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Icons {
namespace {

// A new QPixmap holds undefined pixels, so it must be filled before use; what the round shapes
// leave uncovered then stays see-through.
QPixmap blank(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

QPixmap banner(int w, int h, const QString& subtitle) {
    QPixmap p(w, h);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(48, 93, 184));
    sky.setColorAt(1, QColor(185, 200, 229));
    g.fillRect(p.rect(), sky);
    // rails running into the distance
    g.setPen(QPen(QColor(255, 255, 255, 150), 3));
    g.drawLine(w / 2 - 20, h / 2, 40, h);
    g.drawLine(w / 2 + 20, h / 2, w - 40, h);
    // Squaring t crowds the cross lines near the horizon and spreads them towards the viewer. With
    // w = 467, h = 307 and i = 4, t * t is 0.25, so y = 191 and half = 68.
    for (int i = 0; i < 8; ++i) {
        const double t = i / 8.0;
        const int y = int(h / 2 + t * t * h / 2);
        const int half = int(20 + t * t * (w / 2 - 40));
        g.drawLine(w / 2 - half, y, w / 2 + half, y);
    }
    QFont title(QStringLiteral("WenQuanYi Zen Hei"));
    title.setPixelSize(30);
    title.setBold(true);
    g.setFont(title);
    g.setPen(Qt::white);
    g.drawText(QRect(0, 50, w, 50), Qt::AlignCenter, AppInfo::ProductTitle);
    QFont small = title;
    small.setPixelSize(14);
    small.setBold(false);
    g.setFont(small);
    g.drawText(QRect(0, 100, w, 30), Qt::AlignCenter, subtitle);
    // No brush is set, so only the outline is drawn. A one-pixel outline reaches one pixel past
    // the given size, hence w - 1 and h - 1 to keep the right and bottom edges inside.
    g.setPen(Qt::black);
    g.drawRect(0, 0, w - 1, h - 1);
    return p;
}

} // namespace

QIcon status(int s) {
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor colours[3] = {QColor(150, 150, 150), QColor(230, 160, 20), QColor(30, 160, 60)};
    // A value outside 0 to 2 takes the nearest colour (-1 gives grey, 7 gives green), but the
    // white mark below needs exactly 1 or 2.
    g.setBrush(colours[qBound(0, s, 2)]);
    g.setPen(Qt::NoPen);
    g.drawEllipse(2, 2, 12, 12);
    g.setPen(QPen(Qt::white, 2));
    if (s == 2) {
        g.drawLine(5, 8, 7, 11);
        g.drawLine(7, 11, 11, 5);
    } else if (s == 1) {
        g.drawLine(6, 5, 6, 11);
        g.drawLine(10, 5, 10, 11);
    }
    return QIcon(p);
}

QIcon recordingHeader() {
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(200, 40, 40));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(6, 1, 5, 9, 2, 2);
    g.setPen(QPen(QColor(60, 60, 60), 1.5));
    g.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: starting at 180
    // and sweeping 180 gives the lower half of the circle.
    g.drawArc(4, 4, 9, 9, 180 * 16, 180 * 16);
    g.drawLine(8, 13, 8, 15);
    return QIcon(p);
}

QIcon tool(const QString& glyph, const QColor& colour) {
    QPixmap p = blank(24, 24);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(colour);
    g.setPen(Qt::NoPen);
    g.drawEllipse(1, 1, 22, 22);
    QFont f(QStringLiteral("WenQuanYi Zen Hei"));
    f.setPixelSize(13);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(p.rect(), Qt::AlignCenter, glyph);
    return QIcon(p);
}

QPixmap keypad(const QString& key, bool hot) {
    QPixmap p = blank(48, 48);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // hot changes only the gradient and the border; shape and text stay put, so swapping the two
    // pictures does not make the key jump.
    QLinearGradient face(0, 0, 0, 48);
    face.setColorAt(0, hot ? QColor(255, 255, 255) : QColor(246, 246, 246));
    face.setColorAt(1, hot ? QColor(185, 200, 229) : QColor(210, 214, 220));
    g.setBrush(face);
    g.setPen(QPen(hot ? QColor(48, 93, 184) : QColor(140, 140, 150), 1.5));
    g.drawRoundedRect(2, 2, 44, 44, 10, 10);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(22);
    f.setBold(true);
    g.setFont(f);
    g.setPen(QColor(40, 40, 60));
    g.drawText(p.rect(), Qt::AlignCenter, key);
    return p;
}

QPixmap splash() { return banner(467, 307, QStringLiteral("分组电话订票 · 自动拨号 · 通话录音")); }
QPixmap about() { return banner(469, 309, QStringLiteral("分组电话订票 · 自动拨号 · 通话录音")); }

QIcon program() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/trelwick-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace Icons
