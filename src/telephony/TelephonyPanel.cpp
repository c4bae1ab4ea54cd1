/*
 * Builds the right-hand panel as one column of three fixed or compact blocks, with three labels
 * for call and line state beneath them. The constructor does nearly all the work: two small
 * helpers make the tool buttons and the digit displays, and each block then arranges its own
 * widgets. No signal is connected here; the widgets are public members, so other code connects to
 * them and fills them. The area-code entry is made elsewhere and put into its row afterwards
 * through a layout pointer kept from construction.
 */
#include "telephony/TelephonyPanel.h"

#include "common/Icons.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// The look follows from which texts are given. Without a glyph the button shows its caption only
// and the colour goes unused, as for the trip buttons; with a glyph and an empty caption it shows
// the icon alone, as for _Tool; with both, the caption stands beside the icon.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& glyph = {},
                        const QColor& colour = QColor(48, 93, 184)) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setAutoRaise(true);
    if (!glyph.isEmpty()) {
        b->setIcon(Icons::tool(glyph, colour));
        b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
    return b;
}

// Read-only, so digits reach it from code and not from the keyboard. The minimum height grows with
// the font: 26 pixels gives 40, and 18 gives 32.
QLineEdit* digitDisplay(QWidget* parent, const char* name, int pixelSize) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    e->setFont(f);
    e->setMinimumHeight(pixelSize + 14);
    return e;
}

// The virtual keypad's keys, drawn at this size rather than scaled down from their pictures.
constexpr int KeySize = 32;

} // namespace

TelephonyPanel::TelephonyPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("_PanelRight"));
    setMinimumWidth(338);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);

    // block 1: connection, recording, area code, dial
    auto* block1 = new QWidget(this);
    // The height is fixed, so spare room in the window never stretches the two rows of this block.
    block1->setFixedHeight(62);
    auto* rows1 = new QVBoxLayout(block1);
    rows1->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    Connect = toolButton(block1, "_Connect", QStringLiteral("打开语音盒通讯"), QStringLiteral("⏻"));
    Tool = toolButton(block1, "_Tool", QString(), QStringLiteral("…"), QColor(110, 110, 120));
    // QToolButton::setMenu does not take ownership of a menu, so the button is made its parent
    // here and deletes it.
    PopupMenuTool = new QMenu(Tool);
    PopupMenuTool->setObjectName(QStringLiteral("PopupMenuTool"));
    N30 = PopupMenuTool->addAction(QStringLiteral("显示语音盒当前工作模式"));
    N30->setObjectName(QStringLiteral("N30"));
    N31 = PopupMenuTool->addAction(QStringLiteral("显示语音盒当前线路状态"));
    N31->setObjectName(QStringLiteral("N31"));
    Tool->setMenu(PopupMenuTool);
    // InstantPopup opens the menu on the press itself, so this button has no click action of its
    // own to connect to.
    Tool->setPopupMode(QToolButton::InstantPopup);
    RecordVoice = toolButton(block1, "_RecordVoice", QStringLiteral("录音"), QStringLiteral("●"), QColor(200, 40, 40));
    top->addWidget(Connect);
    top->addWidget(Tool);
    HangUp = toolButton(block1, "_HangUp", QStringLiteral("挂机"), QStringLiteral("✆"), QColor(200, 40, 40));
    // The stretch sits between the two pairs, which keeps connection and tool at the left edge and
    // hang-up and recording at the right.
    top->addStretch(1);
    top->addWidget(HangUp);
    top->addWidget(RecordVoice);
    rows1->addLayout(top);
    // Kept as a member because the row is completed later. Its order counts: the label is item 0,
    // and setAreaCodeWidget inserts at 1, ahead of the stretch and the dial button.
    m_areaSlot = new QHBoxLayout;
    m_areaSlot->addWidget(new QLabel(QStringLiteral("区号:"), block1));
    CALLNUMBER = toolButton(block1, "_CALLNUMBER", QStringLiteral("直拨95105105"), QStringLiteral("☎"),
                            QColor(30, 160, 60));
    m_areaSlot->addStretch(1);
    m_areaSlot->addWidget(CALLNUMBER);
    rows1->addLayout(m_areaSlot);
    column->addWidget(block1);

    // block 2: the digit dialing window
    PanelDiag = new QGroupBox(QStringLiteral("数字拨号窗口"), this);
    PanelDiag->setObjectName(QStringLiteral("_PanelDiag"));
    PanelDiag->setFixedHeight(330);
    auto* diag = new QVBoxLayout(PanelDiag);
    auto* titleRow = new QHBoxLayout;
    Title = new QLabel(PanelDiag);
    Title->setObjectName(QStringLiteral("_Title"));
    RzToolButton1 = toolButton(PanelDiag, "RzToolButton1", QString(), QStringLiteral("✎"));
    RzToolButton1->setToolTip(QStringLiteral("手动输入号码"));
    RzToolButton3 = toolButton(PanelDiag, "RzToolButton3", QString(), QStringLiteral("✕"), QColor(110, 110, 120));
    RzToolButton3->setToolTip(QStringLiteral("清屏"));
    titleRow->addWidget(Title, 1);
    titleRow->addWidget(RzToolButton1);
    titleRow->addWidget(RzToolButton3);
    diag->addLayout(titleRow);
    auto* showRow = new QHBoxLayout;
    // The helper's minimum height for 26 pixels is 40; the fixed height set next replaces it, so
    // the display keeps its size when its font is changed.
    ShowDigit = digitDisplay(PanelDiag, "_ShowDigit", 26);
    // Tall enough for the composer's 48-point digits.
    ShowDigit->setFixedHeight(80);
    RzToolButton31 = toolButton(PanelDiag, "RzToolButton31", QStringLiteral("拨出"), QStringLiteral("➜"),
                                QColor(30, 160, 60));
    showRow->addWidget(ShowDigit, 1);
    showRow->addWidget(RzToolButton31);
    diag->addLayout(showRow);
    auto* tripGrid = new QGridLayout;
    CustomerCountTxt = new QSpinBox(PanelDiag);
    CustomerCountTxt->setObjectName(QStringLiteral("_CustomerCountTxt"));
    // The spin box clamps to this range, so a value set from code also ends up between 1 and 5.
    CustomerCountTxt->setRange(1, 5);
    CustomerCountTxt->setValue(5);
    TB0 = toolButton(PanelDiag, "_TB0", QStringLiteral("乘客数量"));
    TB1 = toolButton(PanelDiag, "_TB1", QStringLiteral("车次"));
    TB2 = toolButton(PanelDiag, "_TB2", QStringLiteral("日期"));
    RzToolButton29 = toolButton(PanelDiag, "RzToolButton29", QStringLiteral("乘车站编号"));
    RzToolButton30 = toolButton(PanelDiag, "RzToolButton30", QStringLiteral("到达站编号"));
    // toolButton makes flat buttons; these five get their frame back, and a shared minimum width
    // so the grid's two columns line up.
    for (QToolButton* b : {TB0, TB1, TB2, RzToolButton29, RzToolButton30}) {
        b->setAutoRaise(false);
        b->setMinimumWidth(92);
    }
    tripGrid->addWidget(TB1, 0, 0);
    tripGrid->addWidget(TB2, 0, 1);
    tripGrid->addWidget(RzToolButton29, 1, 0);
    tripGrid->addWidget(RzToolButton30, 1, 1);
    tripGrid->addWidget(CustomerCountTxt, 2, 0);
    tripGrid->addWidget(TB0, 2, 1);
    diag->addLayout(tripGrid);
    RzToolButton4 = toolButton(PanelDiag, "RzToolButton4", QStringLiteral(" 身份证号批量直拨"), QStringLiteral("#"),
                               QColor(230, 120, 20));
    diag->addWidget(RzToolButton4);
    chkRecord = new QCheckBox(QStringLiteral("身份证拨完后,开始自动录音"), PanelDiag);
    chkRecord->setObjectName(QStringLiteral("_chkRecord"));
    chkRecord->setChecked(true);
    diag->addWidget(chkRecord);
    auto* orderRow = new QHBoxLayout;
    InputOrderID = new QLineEdit(PanelDiag);
    InputOrderID->setObjectName(QStringLiteral("_InputOrderID"));
    // Starts from the widget's own font, so the family stays the application's and only size and
    // weight change.
    QFont orderFont = InputOrderID->font();
    orderFont.setPixelSize(29);
    orderFont.setBold(true);
    InputOrderID->setFont(orderFont);
    ComfirmOrderID = toolButton(PanelDiag, "_ComfirmOrderID", QStringLiteral("确认单号"), QStringLiteral("✓"),
                                QColor(30, 160, 60));
    orderRow->addWidget(InputOrderID, 1);
    orderRow->addWidget(ComfirmOrderID);
    diag->addLayout(orderRow);
    column->addWidget(PanelDiag);

    // block 3: the virtual keypad
    PanleVDiag = new QGroupBox(QStringLiteral("虚拟拨号盘"), this);
    PanleVDiag->setObjectName(QStringLiteral("_PanleVDiag"));
    // The keys with the display beside them rather than above: the panel then fits a 1366 x 768 screen whole, with
    // the line in use below it.
    PanleVDiag->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* pad = new QHBoxLayout(PanleVDiag);
    auto* vColumn = new QVBoxLayout;
    VShowDigit = digitDisplay(PanleVDiag, "_VShowDigit", 18);
    RzToolButton2 = toolButton(PanleVDiag, "RzToolButton2", QStringLiteral("清屏"));
    vColumn->addWidget(VShowDigit);
    vColumn->addWidget(RzToolButton2, 0, Qt::AlignRight);
    vColumn->addStretch(1);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    // The order of this string is the order of the keypad array and of the grid. Index 10, for
    // example, is '0' and lands in row 10 / 3 = 3, column 10 % 3 = 1, between '*' and '#'.
    const char* keys = "123456789*0#";
    for (int i = 0; i < 12; ++i) {
        const QString key = QString(QLatin1Char(keys[i]));
        // The number in the name is the index, not the digit: RzBmpButton1 is the key '2' and
        // RzBmpButton10 is '0'. Read the "tag" property to learn which character a key stands for.
        const QByteArray name = i == 0 ? QByteArray("_Num1") : "RzBmpButton" + QByteArray::number(i);
        auto* b = new QToolButton(PanleVDiag);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("tag", key);
        QIcon icon;
        icon.addPixmap(Icons::keypad(key, false), QIcon::Normal);
        icon.addPixmap(Icons::keypad(key, true), QIcon::Active);
        b->setIcon(icon);
        b->setIconSize(QSize(KeySize, KeySize));
        // Besides the flat look, auto-raise is what makes a tool button use the icon's Active
        // picture while the mouse is over it; without it the second pixmap would not appear on
        // hover.
        b->setAutoRaise(true);
        keypad[size_t(i)] = b;
        grid->addWidget(b, i / 3, i % 3, Qt::AlignCenter);
    }
    pad->addLayout(grid);
    pad->addSpacing(8);
    pad->addLayout(vColumn, 1);
    column->addWidget(PanleVDiag);
    // Below everything else, so that no control of the panel moves for it; the main window keeps it in view under
    // the panel when the panel scrolls.
    CallWords = new QLabel(QStringLiteral("未通话"), this);
    CallWords->setObjectName(QStringLiteral("_CallState"));
    QFont stateFont = CallWords->font();
    stateFont.setPixelSize(12);
    stateFont.setBold(true);
    CallWords->setFont(stateFont);
    CallWords->setContentsMargins(4, 0, 4, 0);
    CallWords->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(CallWords);
    CallNotice = new QLabel(this);
    CallNotice->setObjectName(QStringLiteral("_CallNotice"));
    CallNotice->setWordWrap(true);
    CallNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CallNotice->setStyleSheet(QStringLiteral("color: rgb(190, 30, 30);"));
    CallNotice->setContentsMargins(4, 0, 4, 0);
    // A hidden widget takes no room in the layout, so there is no gap above the line in use until
    // a notice is shown.
    CallNotice->hide();
    column->addWidget(CallNotice);
    LineInUse = new QLabel(this);
    LineInUse->setObjectName(QStringLiteral("_LineInUse"));
    LineInUse->setWordWrap(true);
    LineInUse->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LineInUse->setContentsMargins(4, 2, 4, 4);
    column->addWidget(LineInUse);
    // Takes up the height left over, so the blocks stay packed at the top instead of spreading
    // apart.
    column->addStretch(1);
}

// Position 1 is directly after the label. The layout gives the entry the panel's block as parent,
// so the widget tree owns it from then on. A second call would add another entry in front of the
// first, not replace it.
void TelephonyPanel::setAreaCodeWidget(QWidget* entry) { m_areaSlot->insertWidget(1, entry); }
