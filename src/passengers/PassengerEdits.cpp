/*
 * Changes one field of the first selected passenger: asks for the value, updates the database,
 * then the list cell, so a failed statement leaves the cell as it was. Name, ID-card number and
 * remark share one path. The order number takes a longer one because it also names the recording
 * file: the file is renamed first, and renamed back when the update throws.
 */
#include "passengers/PassengerEdits.h"

#include "common/Guard.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerPanel.h"
#include "passengers/RecordingFlag.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The column goes into the statement as it stands, so callers pass fixed names. The value goes
// through SqlText::literal and the id through toLongLong(), which turns text that is no number
// into 0.
void updateField(const QString& column, const QString& value, const QString& uniqid) {
    Query q;
    q.add(QStringLiteral("update _Customer set ") + column + QLatin1Char('=') + SqlText::literal(value));
    q.add(QStringLiteral("where uniqid=") + QString::number(uniqid.toLongLong()));
    q.execSQL();
}

} // namespace

int PassengerEdits::firstSelectedRow() {
    const std::vector<int> rows = m_panel.selectedRows();
    if (rows.empty()) {
        Prompt::warning(&m_panel, QStringLiteral("请选择要修改的乘客"));
        return -1;
    }
    return rows.front();
}

// sub and column must name the same field, since the entered value goes to both. A dismissed
// prompt changes nothing.
void PassengerEdits::editField(const QString& caption, const QString& prompt, int sub, const QString& column) {
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    PassengerModel& model = m_panel.model();
    QString value = model.subItem(row, sub);
    if (!Prompt::input(&m_panel, caption, prompt, value))
        return;
    guarded(&m_panel, [&] {
        updateField(column, value, model.subItem(row, PassengerRow::Uniqid));
        model.setSubItem(row, sub, value);
    });
}

void PassengerEdits::N23Click() {
    editField(QStringLiteral("请输入姓名"), QStringLiteral("请输入姓名:"), PassengerRow::Name,
              QStringLiteral("CustomerName"));
}

void PassengerEdits::N24Click() {
    editField(QStringLiteral("请输入身份证号"), QStringLiteral("请输入身份证号:"), PassengerRow::CardID,
              QStringLiteral("CardID"));
}

void PassengerEdits::N26Click() {
    editField(QStringLiteral("请输入备注"), QStringLiteral("请输入备注:"), PassengerRow::Remark,
              QStringLiteral("Remark"));
}

// movedIn is cleared first and filled only after the rename has succeeded, so a non-empty value
// tells the caller there is a file to put back if the update fails.
bool PassengerEdits::moveRecording(const QString& oldId, const QString& newId, QString* movedIn) {
    movedIn->clear();
    const QString oldFile = RecordingPaths::existingRecording(
        m_panel.group().recordFolder(), RecordingPaths::sharedGroupFolder(m_panel.group().name()), oldId);
    // Nothing to rename is no obstacle: the caller goes on with the update, without asking about a
    // recording.
    if (oldId == newId || oldFile.isEmpty()) return true;
    // The file keeps the folder it was found in, be it the group's own or the shared one.
    const QString folder = QFileInfo(oldFile).path() + QLatin1Char('/');
    if (Prompt::message(&m_panel, QStringLiteral("提示"),
                        QStringLiteral("警告:手动修改订单号,将一并对对应的录音文件进行更名,是否确定?"),
                        Prompt::Icon::Warning, Prompt::Yes | Prompt::No) != Prompt::Yes)
        return false;
    const QString newFile = RecordingPaths::recording(folder, newId);
    if (newFile.isEmpty()) {
        // An empty order number cannot name a recording; renaming it to ".wav" would orphan it.
        Prompt::error(&m_panel, QStringLiteral("订单号为空，录音文件无法更名，订单号未修改。"));
        return false;
    }
    // Never overwrite another passenger's recording: tell the operator and leave everything as it was.
    if (QFileInfo::exists(newFile)) {
        Prompt::error(&m_panel, QStringLiteral("录音文件 %1.wav 已存在，无法更名，订单号未修改。").arg(newId));
        return false;
    }
    QFile file(oldFile);
    if (!file.rename(newFile)) {
        Prompt::error(&m_panel, QStringLiteral("录音文件更名失败，订单号未修改。\r\n") + file.errorString());
        return false;
    }
    // A recording cut short stays marked so under its new name.
    QFile::rename(RecordingPaths::incompleteMarker(oldFile), RecordingPaths::incompleteMarker(newFile));
    *movedIn = folder;
    return true;
}

void PassengerEdits::N25Click() {
    const int row = firstSelectedRow();
    if (row < 0)
        return;
    PassengerModel& model = m_panel.model();
    const QString oldId = model.subItem(row, PassengerRow::OrderID);
    QString newId = oldId;
    if (!Prompt::input(&m_panel, QStringLiteral("请输入订单号"), QStringLiteral("请输入订单号:"), newId))
        return;
    // Checked before anything moves, because the number becomes a file name. An empty one passes
    // here and clears the order number; moveRecording() refuses it only when there is a recording
    // to rename.
    if (!newId.isEmpty() && !RecordingPaths::isSafeName(newId)) {
        Prompt::warning(&m_panel, RecordingPaths::unsafeOrderMessage(newId));
        return;
    }
    QString movedIn;
    if (!moveRecording(oldId, newId, &movedIn)) return;
    guarded(&m_panel, [&] {
        try {
            updateField(QStringLiteral("OrderId"), newId, model.subItem(row, PassengerRow::Uniqid));
        } catch (...) {
            // The database still names the old order number: its recording goes back under that name.
            if (!movedIn.isEmpty()) {
                // With A1 changed to A2, this turns A2.wav back into A1.wav; the incomplete marker
                // follows. The exception then goes on to guarded().
                QFile::rename(RecordingPaths::recording(movedIn, newId), RecordingPaths::recording(movedIn, oldId));
                QFile::rename(RecordingPaths::incompleteMarker(RecordingPaths::recording(movedIn, newId)),
                              RecordingPaths::incompleteMarker(RecordingPaths::recording(movedIn, oldId)));
            }
            throw;
        }
        model.setSubItem(row, PassengerRow::OrderID, newId);
        // Looked up under the new number, which may already have a recording even when no file was
        // renamed. Absent leaves the cell untouched.
        const QString flag = RecordingFlag::text(m_panel.group().recordFolder(), newId,
                                                 RecordingPaths::sharedGroupFolder(m_panel.group().name()));
        if (flag != RecordingFlag::Absent) model.setSubItem(row, PassengerRow::Recording, flag);
    });
}
