/*
 * Shows what an import would take from a workbook while the sheet is still being read, and lets
 * the operator accept or cancel. startSheet() points m_reading at a sheet and starts a timer, and
 * readSlice() reads on for a short time at each tick. After both, the table, the header and column
 * texts and the summary are brought up to date from m_reading. showSummary() also decides whether
 * OK can be pressed, so it must run after every change to the rows or to the two check boxes.
 */
#include "sheets/preview/ImportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace Sheets {

namespace {
QLabel* wrappingLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// "第 3 行：理由；第 5 行：理由" for the first few refused rows.
QString refusedRows(const ImportReading& reading) {
    // Rows are taken in reading order and the search stops at five. The total is added only when
    // some were left out: with 7 refused rows, five are given with reasons and then "共 7 行".
    QStringList parts;
    for (const PlannedRow& r : reading.rows()) {
        if (r.verdict != Verdict::Refused) continue;
        parts.append(QStringLiteral("第 %1 行：%2").arg(r.number).arg(r.reason));
        if (parts.size() == 5) break;
    }
    QString text = parts.join(QStringLiteral("；"));
    if (reading.rowsOf(Verdict::Refused).size() > parts.size())
        text += QStringLiteral("；共 %1 行").arg(reading.rowsOf(Verdict::Refused).size());
    return text;
}
} // namespace

ImportPreview::ImportPreview(QWidget* owner, const QString& title, const QString& fileName, Source& source,
                             ImportRules& rules)
    : QDialog(owner), m_reading(source, rules), m_hint(rules.refusedHint()) {
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(title);
    setModal(true);
    resize(780, 560);

    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(QStringLiteral("文件：") + fileName, this);
    file->setObjectName(QStringLiteral("_File"));
    layout->addWidget(file);

    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(new QLabel(QStringLiteral("工作表："), this));
    Sheet = new QComboBox(this);
    Sheet->setObjectName(QStringLiteral("_Sheet"));
    sheetRow->addWidget(Sheet, 1);
    layout->addLayout(sheetRow);
    auto* sheetNote = wrappingLabel(this, "_SheetNote");
    layout->addWidget(sheetNote);

    Header = wrappingLabel(this, "_Header");
    Columns = wrappingLabel(this, "_Columns");
    layout->addWidget(Header);
    layout->addWidget(Columns);

    // The labels follow the order of the rules, so rule i stands in table column i + 1;
    // showFound() relies on this when it asks the table for a label.
    QStringList labels;
    for (const ColumnRule& c : rules.columns())
        labels.append(c.label);
    m_table = new PreviewTable(m_reading, labels, this);
    Rows = new QTableView(this);
    Rows->setObjectName(QStringLiteral("_Rows"));
    Rows->setModel(m_table);
    Rows->verticalHeader()->hide();
    Rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    Rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Rows->horizontalHeader()->setStretchLastSection(true);
    // Column widths from the header, not from the rows: measuring 100,000 rows would hold the window.
    Rows->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Rows->setColumnWidth(0, 60);
    for (int c = 1; c <= labels.size(); ++c)
        Rows->setColumnWidth(c, 140); // an 18-digit ID number whole

    layout->addWidget(Rows, 1);

    Summary = wrappingLabel(this, "_Summary");
    layout->addWidget(Summary);

    // Without ID checks the boxes are not made, and takeDuplicates() and takeUnchecked() then
    // answer false.
    if (rules.checksIds()) {
        TakeDuplicates = new QCheckBox(QStringLiteral("重复的身份证号也导入"), this);
        TakeDuplicates->setObjectName(QStringLiteral("_TakeDuplicates"));
        TakeUnchecked = new QCheckBox(QStringLiteral("未通过校验的身份证号也导入（在备注中注明）"), this);
        TakeUnchecked->setObjectName(QStringLiteral("_TakeUnchecked"));
        for (QCheckBox* box : {TakeDuplicates, TakeUnchecked}) {
            layout->addWidget(box);
            // A tick changes only how the rows already read are counted and shown; nothing is read
            // again, so it also works in the middle of reading.
            connect(box, &QCheckBox::toggled, this, [this] {
                m_table->setChoices(takeDuplicates(), takeUnchecked());
                showSummary();
            });
        }
    }

    auto* bottom = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("_Progress"));
    // Thousandths, matching progress() * 1000 in readSlice().
    Progress->setRange(0, 1000);
    bottom->addWidget(Progress, 1);
    OK = new QPushButton(QStringLiteral("确定"), this);
    OK->setObjectName(QStringLiteral("_OK"));
    Cancel = new QPushButton(QStringLiteral("取消"), this);
    Cancel->setObjectName(QStringLiteral("_Cancel"));
    for (QPushButton* b : {OK, Cancel}) {
        // Enter must not store a file the operator has not looked at.
        b->setAutoDefault(false);
        b->setDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    // Stays off until showSummary() finds a finished sheet with something to import.
    OK->setEnabled(false);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // An interval of 0 fires whenever the event loop has handled its waiting events, so the window
    // keeps answering between slices.
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &ImportPreview::readSlice);

    const QList<SheetInfo> all = source.sheets();
    // Indexes into the source's list of sheets, in the order of the combo box. A position in the
    // box is not a sheet index: with m_sheets holding 0 and 2, choice 1 starts sheet 2.
    m_sheets = m_reading.visibleSheets();
    QStringList skipped;
    for (const SheetInfo& s : all)
        if (s.hidden) skipped.append(QStringLiteral("“%1”").arg(s.name));
    QStringList notes;
    // Passengers on another sheet are never left behind unsaid.
    if (m_sheets.size() > 1)
        notes.append(QStringLiteral("文件中有 %1 个工作表，每次导入其中一个。").arg(m_sheets.size()));
    if (!skipped.isEmpty())
        notes.append(QStringLiteral("隐藏的工作表不导入：") + skipped.join(QStringLiteral("、")) + QStringLiteral("。"));
    sheetNote->setText(notes.join(QLatin1Char('\n')));
    sheetNote->setVisible(!notes.isEmpty());
    for (int i : std::as_const(m_sheets))
        Sheet->addItem(all.at(i).name);
    Sheet->setEnabled(m_sheets.size() > 1);
    const int first = m_reading.firstFilledSheet();
    const int choice = int(m_sheets.indexOf(first));
    // The first filled sheet is not among those offered: no reading starts, OK stays off and the
    // operator can only cancel.
    if (choice < 0) {
        Summary->setText(QStringLiteral("文件中没有可以导入的工作表，文件未导入。"));
        Progress->setValue(1000);
        return;
    }
    // Set before the signal is connected, so that the first sheet is started once, by the direct
    // call below. That call is needed because the box sends no signal when the index is already
    // the current one.
    Sheet->setCurrentIndex(choice);
    connect(Sheet, &QComboBox::currentIndexChanged, this, &ImportPreview::startSheet);
    startSheet(choice);
}

bool ImportPreview::takeDuplicates() const {
    return TakeDuplicates && TakeDuplicates->isChecked();
}

bool ImportPreview::takeUnchecked() const {
    return TakeUnchecked && TakeUnchecked->isChecked();
}

// Uses the same two ticks as the count in showSummary(), so the rows handed over follow the
// choices on the screen.
PlannedRows ImportPreview::stored() const {
    return m_reading.stored(takeDuplicates(), takeUnchecked());
}

// Can come while another sheet is being read: starting a running timer merely restarts it, and its
// next tick reads from the new sheet. A choice outside the list is passed on as -1.
void ImportPreview::startSheet(int choice) {
    OK->setEnabled(false);
    Progress->setValue(0);
    m_reading.start(m_sheets.value(choice, -1));
    m_table->follow();
    showFound();
    showSummary();
    // A reading can be over as soon as it is started; the end is then announced here, since no
    // slice will do it.
    if (m_reading.finished())
        emit readingFinished();
    else
        m_slices.start();
}

void ImportPreview::readSlice() {
    // The table follows the reading before the texts are rebuilt, so that all of them show the
    // same rows. The last slice goes through the same updates before the timer is stopped.
    const bool more = m_reading.step(SliceMs);
    m_table->follow();
    Progress->setValue(int(m_reading.progress() * 1000));
    showFound();
    showSummary();
    if (more) return;
    // Stopped before the signal, so a listener that starts another sheet does not have its timer
    // stopped afterwards.
    m_slices.stop();
    emit readingFinished();
}

void ImportPreview::showFound() {
    // headerRow() counts from 1, and 0 means none so far. Without a header, the search counts as
    // going on only until rows appear or the reading ends; after that the columns are described as
    // read by position.
    if (!m_reading.finished() && m_reading.rows().isEmpty() && m_reading.headerRow() == 0) {
        Header->setText(QStringLiteral("正在查找标题行……"));
        Columns->clear();
        return;
    }
    const QList<qint64> titles = m_reading.titleRows();
    if (m_reading.headerRow() > 0) {
        QString text = QStringLiteral("标题行：第 %1 行").arg(m_reading.headerRow());
        if (!titles.isEmpty()) text += QStringLiteral("（其上的%1是标题文字，已跳过）").arg(rowsText(titles));
        Header->setText(text);
    } else {
        Header->setText(QStringLiteral("没有找到标题行：按列的位置读取，每一行都是资料。"));
    }
    const QList<int> columns = m_reading.columns();
    QStringList parts;
    QStringList missing;
    // The bound leaves out the two table columns that belong to no rule.
    for (int i = 0; i < columns.size() && i < m_table->columnCount() - 2; ++i) {
        const QString label = m_table->headerData(i + 1, Qt::Horizontal, Qt::DisplayRole).toString();
        const int c = columns.at(i);
        if (c < 0) {
            missing.append(label);
            continue;
        }
        const QString over = m_reading.headerText(c);
        // The sheet's own header is quoted only when it differs from the label: a rule "身份证号"
        // found in column index 2 reads "身份证号：C列", or "身份证号：C列“证件号码”" under that other header.
        parts.append(over.isEmpty() || over == label
                         ? QStringLiteral("%1：%2列").arg(label, columnLetters(c))
                         : QStringLiteral("%1：%2列“%3”").arg(label, columnLetters(c), over));
    }
    QString text = QStringLiteral("列：") + parts.join(QStringLiteral("，"));
    if (!missing.isEmpty()) text += QStringLiteral("；没有找到：") + missing.join(QStringLiteral("、"));
    if (!m_reading.otherColumns().isEmpty())
        text += QStringLiteral("；不导入的列：") + m_reading.otherColumns().join(QStringLiteral("、"));
    Columns->setText(text);
}

void ImportPreview::showSummary() {
    const ImportReading& r = m_reading;
    QStringList lines;
    // A read error replaces the whole summary and turns OK off, whatever rows were read before it.
    if (!r.error().isEmpty()) {
        lines.append(QStringLiteral("读取失败，文件未导入：") + r.error());
        Summary->setText(lines.join(QLatin1Char('\n')));
        OK->setEnabled(false);
        return;
    }
    const bool dup = takeDuplicates();
    const bool unchecked = takeUnchecked();
    const qsizetype count = r.storedCount(dup, unchecked);
    const bool refused = !r.rowsOf(Verdict::Refused).isEmpty();
    // One opening line at most. A finished sheet with refused rows gets none, because a count to
    // be imported would contradict the refusal at the end.
    if (!r.finished())
        lines.append(QStringLiteral("正在读取……已读 %1 行，其中 %2 行将导入。").arg(r.rows().size()).arg(count));
    else if (count == 0 && !refused)
        lines.append(QStringLiteral("没有可以导入的行。"));
    else if (!refused)
        lines.append(QStringLiteral("将导入 %1 行。").arg(count));
    if (const auto& rows = r.rowsOf(Verdict::Empty); !rows.isEmpty())
        lines.append(QStringLiteral("缺少内容，不导入 %1 行：%2。").arg(rows.size()).arg(rowsText(rows)));
    // The tick changes only the wording: the same rows are listed either way, so the operator sees
    // which ones the choice concerns.
    if (const auto& rows = r.rowsOf(Verdict::Duplicate); !rows.isEmpty())
        lines.append((dup ? QStringLiteral("身份证号重复（文件中已有或本组已有），仍导入 %1 行：%2。")
                          : QStringLiteral("身份证号重复（文件中已有或本组已有），不导入 %1 行：%2。"))
                         .arg(rows.size())
                         .arg(rowsText(rows)));
    if (const auto& rows = r.rowsOf(Verdict::Unchecked); !rows.isEmpty())
        lines.append((unchecked ? QStringLiteral("身份证号未通过校验，导入并在备注中注明 %1 行：%2。")
                                : QStringLiteral("身份证号未通过校验，不导入 %1 行：%2。"))
                         .arg(rows.size())
                         .arg(rowsText(rows)));
    if (refused)
        lines.append(QStringLiteral("以下各行不能导入，文件未导入：") + refusedRows(r) + QStringLiteral("。") + m_hint);
    Summary->setText(lines.join(QLatin1Char('\n')));
    // One refused row holds back the whole file: with 100 good rows and 1 refused, OK stays off.
    // It also stays off when the ticks leave nothing to import, and comes on when a tick brings
    // the count above 0.
    OK->setEnabled(r.finished() && !refused && count > 0);
}

} // namespace Sheets
