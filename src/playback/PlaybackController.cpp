/*
 * Plays the ticked passengers' recordings in turn, driven by one button, the media player's
 * signals and a short timer. A click picks the first ticked row, finds its file and starts it
 * through PlaySingle; when the player reports the end, MediaPlayerNotify sets the button idle and
 * starts the timer, whose handler unticks the row and starts the next. These steps share
 * m_imageIndex: PlaySingle starts a file when it is idle and stops playback otherwise, so it must
 * be idle again before the next row is started.
 */
#include "playback/PlaybackController.h"

#include "common/DebugMemo.h"
#include "common/Icons.h"
#include "common/Pause.h"
#include "common/Prompt.h"
#include "common/RecordingPaths.h"
#include "datastore/SeatClaims.h"
#include "groups/SelectedGroup.h"
#include "passengers/PassengerPanel.h"

#include <QItemSelectionModel>

#include <exception>

namespace {
// Idle has two captions: this one at first and after the operator's stop, CaptionStart after a
// file ended or failed. The state is therefore read from m_imageIndex, not from the text.
const QString CaptionPlay = QStringLiteral("播放录音");
const QString CaptionStop = QStringLiteral("停止播放");
const QString CaptionStart = QStringLiteral("开始播放");
} // namespace

PlaybackController::PlaybackController(PassengerPanel& passengers, SelectedGroup& group, DebugMemo& debug,
                                       std::unique_ptr<MediaPlayer> player, QObject* parent)
    : QObject(parent), m_passengers(passengers), m_group(group), m_debug(debug), m_player(std::move(player)) {
    m_timerPlay.setObjectName(QStringLiteral("_TimerPlay"));
    m_timerPlay.setInterval(200);
    connect(&m_timerPlay, &QTimer::timeout, this, &PlaybackController::TimerPlayTimer);
    connect(m_player.get(), &MediaPlayer::notify, this, &PlaybackController::MediaPlayerNotify);
    connect(m_player.get(), &MediaPlayer::failed, this, &PlaybackController::MediaPlayerFailed);
    connect(m_passengers.PlaySound, &QToolButton::clicked, this, &PlaybackController::PlaySoundClick);
    m_passengers.PlaySound->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setButton(IdleImage, CaptionPlay);
}

// m_player is still alive here; cutting its signals first keeps anything it emits during teardown
// from reaching a half-destroyed controller.
PlaybackController::~PlaybackController() {
    m_timerPlay.stop();
    m_player->disconnect(this);
}

QString PlaybackController::notFoundText() {
    return QStringLiteral("未找到任何录音文件,可能被移走或删除.");
}

void PlaybackController::setButton(int imageIndex, const QString& caption) {
    m_imageIndex = imageIndex;
    QToolButton* button = m_passengers.PlaySound;
    button->setProperty("ImageIndex", imageIndex);
    button->setIcon(imageIndex == PlayingImage ? Icons::tool(QStringLiteral("■"), QColor(200, 40, 40))
                                               : Icons::tool(QStringLiteral("▶"), QColor(30, 160, 60)));
    button->setText(caption);
}

namespace {

// The kept recording of the call a passenger was keyed on unconfirmed; empty when none is known yet.
QString keyedRecording(qint64 id, const SelectedGroup& group) {
    bool ok = false;
    const qint64 g = group.value().toLongLong(&ok);
    if (!ok) return {};
    try {
        const QHash<qint64, SeatClaims::Keyed> marks = SeatClaims::program().keyed(g);
        const auto it = marks.constFind(id);
        // A recording still marked as running counts as none, as does a lookup that throws; the
        // row is then treated as having no file.
        if (it == marks.cend() || it->recording == SeatClaims::RunningRecording) return {};
        return it->recording;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

QString PlaybackController::recordingOf(int row) const {
    const PassengerModel& model = m_passengers.model();
    QString name = model.subItem(row, PassengerRow::OrderID);
    // Keyed on a call never confirmed: that call's kept recording, as the database knows it now (it may have been
    // kept since the list was read).
    if (name.isEmpty() && model.isKeyed(row)) name = keyedRecording(model.uniqid(row), m_group);
    return RecordingPaths::existingRecording(m_group.recordFolder(), RecordingPaths::sharedGroupFolder(m_group.name()),
                                             name);
}

// Must run before PlaySingle, whose stop branch overwrites Tag with -1; the other way round, a
// stopped player would be left with a valid row in Tag and TimerPlayTimer would go on.
void PlaybackController::remember(int row) {
    m_player->Tag = row;
    m_playingUniqid = m_passengers.model().uniqid(row);
}

// True means that the row has a file, not that it is playing: PlaySingle shows its own message on
// an error, and stops playback when a file is already running.
bool PlaybackController::startRow(int row) {
    const QString path = recordingOf(row);
    if (path.isEmpty()) return false;
    remember(row);
    PlaySingle(path);
    return true;
}

// Unticking matters as much as the text: GetCheckItemIndex would otherwise find the same row again
// and not reach the ticked rows below it.
void PlaybackController::markNotFound(int row) {
    PassengerModel& model = m_passengers.model();
    model.setSubItem(row, PassengerRow::Monitor, notFoundText());
    model.setTicked(row, false);
}

int PlaybackController::GetCheckItemIndex() {
    const PassengerModel& model = m_passengers.model();
    for (int i = 0; i < model.count(); ++i) {
        if (!model.isTicked(i)) continue;
        const QModelIndex index = model.index(i, 0);
        m_passengers.RzListView->selectionModel()->select(index,
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_passengers.RzListView->scrollTo(index);
        return i;
    }
    return -1;
}

void PlaybackController::PlaySoundClick() {
    m_passengers.RzListView->clearSelection();
    const int index = GetCheckItemIndex();
    Pause::wait(200);
    QWidget* owner = m_passengers.window();
    if (index == -1) {
        Prompt::warning(owner, QStringLiteral("请勾选要播放的项"));
        return;
    }
    // Without a sound output the files still play to their end, so the rows are marked as played as ever; the
    // operator must know that nothing could be heard.
    if (m_imageIndex == IdleImage && !recordingOf(index).isEmpty() && !m_player->hasOutput())
        Prompt::warning(owner, noOutputText());
    if (startRow(index)) return;
    Prompt::error(owner, notFoundText());
    markNotFound(index);
}

QString PlaybackController::noOutputText() {
    return QStringLiteral("找不到声音输出设备（没有接扬声器或耳机，或系统的声音服务没有运行），录音将无声播放，"
                          "播放过的乘客照常取消勾选。请检查声音设置后再播放。");
}

void PlaybackController::PlaySingle(const QString& path) {
    try {
        if (m_imageIndex == IdleImage) {
            // Set before open(), because MediaPlayerFailed ignores failures unless the button
            // shows playing.
            setButton(PlayingImage, CaptionStop);
            m_player->setNotify(true);
            m_player->setFileName(path);
            m_player->open();
            Pause::wait(200);
            m_player->play();
        } else {
            setButton(IdleImage, CaptionPlay);
            // Tag goes negative before the player is stopped, so a later timer pass unticks
            // nothing and starts nothing.
            m_player->Tag = -1;
            m_player->stop();
            m_player->close();
        }
    } catch (const std::exception& e) {
        setButton(IdleImage, CaptionStart);
        Prompt::error(m_passengers.window(), QString::fromUtf8(e.what()));
    }
}

void PlaybackController::MediaPlayerFailed(const QString& text) {
    // Same outcome as a refusal at open: the button is idle again and nothing moves on to the next row.
    if (m_imageIndex != PlayingImage) return;
    setButton(IdleImage, CaptionStart);
    Prompt::error(m_passengers.window(), text);
}

void PlaybackController::MediaPlayerNotify() {
    const QString name = MediaPlayer::modeName(m_player->mode());
    if (!name.isEmpty()) m_debug.addLine(name);
    if (m_player->mode() == MediaPlayer::Stopped) {
        // Idle first: the timer's startRow would otherwise stop the player instead of starting the
        // next file. The tick is left to the timer, 200 ms later.
        setButton(IdleImage, CaptionStart);
        m_timerPlay.start();
    }
}

void PlaybackController::TimerPlayTimer() {
    // A QTimer repeats by default, so it is stopped at once to give one pass per finished file.
    m_timerPlay.stop();
    if (m_player->Tag < 0) return;
    PassengerModel& model = m_passengers.model();
    // A reload may have dropped or moved the row that played: only a row that is still there is unticked.
    const int played = m_playingUniqid >= 0 ? model.rowOfUniqid(m_playingUniqid) : -1;
    // With ticks on rows 2 and 5, row 2 loses its tick here once it has played, and the search
    // below then returns 5.
    if (played >= 0) model.setTicked(played, false);
    const std::vector<int> selected = m_passengers.selectedRows();
    if (!selected.empty())
        m_passengers.RzListView->selectionModel()->select(model.index(selected.front(), 0),
                                                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    const int next = GetCheckItemIndex();
    if (next == -1) {
        m_player->close();
        return;
    }
    if (startRow(next)) return;
    // A missing file ends the run here; as the row loses its tick, the next click goes on with the
    // ticked row after it.
    markNotFound(next);
    Prompt::error(m_passengers.window(), notFoundText());
}
