#include "telephony/MenuPacing.h"

#include "telephony/UboxApi.h"

namespace {
constexpr int kFrameMs = 20;
// Speech is at least this much loudness in a wait, so a click on the line is no prompt.
constexpr int kLeastSpeechFrames = 5;
// Keys that take longer than this to go out will not: the line has stopped sending them.
constexpr int kKeysGoOutMs = 30000;
} // namespace

void MenuPacing::begin(bool keysPending, int fixedMs) {
    // A batch's first wait reads the line from its start: the box may have been opened again since the last batch,
    // and its frames count from that open.
    if (!keysPending) m_next = -1;
    m_keysPending = keysPending;
    m_fixedMs = fixedMs;
    m_stuck.clear();
    m_clock.start();
    listen();
    m_from = m_next < 0 ? 0 : m_next;
    m_lastLoud = -1;
    m_loudFrames = 0;
}

void MenuPacing::keysOut() {
    if (!m_keysPending) return;
    m_keysPending = false;
    // What the far end says from now on answers these keys.
    listen();
    m_from = m_next < 0 ? 0 : m_next;
    m_lastLoud = -1;
    m_loudFrames = 0;
    m_clock.start();
}

void MenuPacing::listen() {
    for (int rounds = 0; rounds < 100; ++rounds) {
        int64_t first = 0;
        const int32_t n = m_api.farLevels(m_next < 0 ? 0 : m_next, m_levels, first);
        if (n <= 0) return;
        for (int32_t i = 0; i < n; ++i) {
            const int64_t frame = first + i;
            if (frame < m_from || m_levels[size_t(i)] < m_settings.threshold) continue;
            m_lastLoud = frame;
            ++m_loudFrames;
        }
        m_next = first + n;
    }
}

bool MenuPacing::heardSpeech() const {
    return m_loudFrames >= kLeastSpeechFrames;
}

int MenuPacing::quietMs() const {
    return m_lastLoud < 0 ? 0 : int((m_next - 1 - m_lastLoud) * kFrameMs);
}

MenuPacing::Verdict MenuPacing::verdict() {
    const qint64 waited = m_clock.elapsed();
    if (m_keysPending) {
        if (waited < kKeysGoOutMs) return Verdict::Wait;
        m_stuck = QStringLiteral("按键在%1秒内没有发完").arg(kKeysGoOutMs / 1000);
        return Verdict::Stuck;
    }
    listen();
    if (heardSpeech()) {
        if (quietMs() >= m_settings.quietMs) return Verdict::Go;
        if (waited < qint64(m_settings.longestPromptSeconds) * 1000) return Verdict::Wait;
        m_stuck = QStringLiteral("语音提示超过%1秒没有结束").arg(m_settings.longestPromptSeconds);
        return Verdict::Stuck;
    }
    // A menu that has said nothing (or a library that cannot tell) gets the fixed interval.
    return waited >= m_fixedMs ? Verdict::Go : Verdict::Wait;
}

QString MenuPacing::waitingText() const {
    if (m_keysPending) return QStringLiteral("正在发送按键");
    const QString seconds = QString::number(m_clock.elapsed() / 1000);
    return heardSpeech() ? QStringLiteral("等待语音提示结束：") + seconds : QStringLiteral("等待语音提示：") + seconds;
}
