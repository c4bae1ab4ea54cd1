/*
 * Puts the telephony panel's widgets into their states: texts, icons, the notice line and the
 * digit display. No state is held here. The record button's "tag" property carries it instead:
 * showRecordIdle and showRecording write it and isRecording reads it back, so code that starts or
 * stops a recording must call the matching function or the answer goes stale.
 */
#include "telephony/PanelLook.h"

#include "common/Icons.h"
#include "telephony/TelephonyPanel.h"

namespace PanelLook {

void showConnection(TelephonyPanel& panel, bool open) {
    panel.Connect->setText(open ? QStringLiteral("关闭语音盒通讯") : QStringLiteral("打开语音盒通讯"));
    panel.Connect->setProperty("imageIndex", open ? 23 : 22);
    panel.Connect->setIcon(Icons::tool(QStringLiteral("⏻"), open ? QColor(30, 160, 60) : QColor(48, 93, 184)));
}

void showRecordIdle(TelephonyPanel& panel) {
    panel.RecordVoice->setText(QStringLiteral("录音"));
    panel.RecordVoice->setProperty("tag", 0);
    panel.RecordVoice->setProperty("imageIndex", 27);
    panel.RecordVoice->setIcon(Icons::tool(QStringLiteral("●"), QColor(200, 40, 40)));
}

void showRecording(TelephonyPanel& panel) {
    panel.RecordVoice->setText(QStringLiteral("停止"));
    panel.RecordVoice->setProperty("tag", 1);
    panel.RecordVoice->setProperty("imageIndex", 26);
    panel.RecordVoice->setIcon(Icons::tool(QStringLiteral("■"), QColor(110, 110, 120)));
}

bool isRecording(const TelephonyPanel& panel) {
    // A property that was never set gives an invalid QVariant, which converts to 0 and so counts
    // as idle.
    return panel.RecordVoice->property("tag").toInt() != 0;
}

void showNotice(TelephonyPanel& panel, const QString& text) {
    panel.CallNotice->setText(text);
    panel.CallNotice->setVisible(!text.isEmpty());
}

void layoutDigits(TelephonyPanel& panel, Qt::Alignment alignment, int points) {
    // Works on a copy of the current font, so family and weight stay and only the size changes.
    QFont f = panel.ShowDigit->font();
    f.setPointSize(points);
    panel.ShowDigit->setFont(f);
    panel.ShowDigit->setAlignment(alignment | Qt::AlignVCenter);
}

void setDigits(TelephonyPanel& panel, const QString& text) {
    panel.ShowDigit->setText(text);
    panel.ShowDigit->setCursorPosition(int(text.size()));
}

} // namespace PanelLook
