#pragma once
#include <Qt>

class TelephonyPanel;

// The states the panel's buttons and digit display take. The image numbers of the original picture list are kept in
// the property "imageIndex" and the record button's state in its property "tag" (0 idle, 1 recording).
namespace PanelLook {

void showConnection(TelephonyPanel& panel, bool open); // closed: "打开语音盒通讯", image 22; open: "关闭…", image 23
void showRecordIdle(TelephonyPanel& panel);            // "录音", tag 0, image 27
void showRecording(TelephonyPanel& panel);             // "停止", tag 1, image 26
bool isRecording(const TelephonyPanel& panel);

// What the operator must know about the call, in the notice line under the panel: shown without taking the keyboard
// (the operator may be typing the order number). Empty text hides the line.
void showNotice(TelephonyPanel& panel, const QString& text);

// Alignment and font size (points) of the large digit display.
void layoutDigits(TelephonyPanel& panel, Qt::Alignment alignment, int points);
// Puts text into the large display with the caret at its end.
void setDigits(TelephonyPanel& panel, const QString& text);

} // namespace PanelLook
