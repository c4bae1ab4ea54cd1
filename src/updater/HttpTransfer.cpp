#include "updater/HttpTransfer.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// The network thread stops reading from the socket while this much waits for us, so a fast server cannot fill the
// memory faster than the body goes to disk.
constexpr qint64 ReadBuffer = 256 * 1024;

// The host setting may name a host and port, nothing more.
bool plainHost(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool successStatus(int status) {
    return status >= 200 && status <= 299;
}

} // namespace

HttpTransfer::HttpTransfer(const QString& host, int inactivityMs, int deadlineMs, QObject* parent)
    : QObject(parent), m_host(host) {
    m_net.setProxy(QNetworkProxy::NoProxy);
    m_net.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    Inactivity = new QTimer(this);
    Inactivity->setObjectName(QStringLiteral("Inactivity"));
    Inactivity->setSingleShot(true);
    Inactivity->setInterval(inactivityMs);
    connect(Inactivity, &QTimer::timeout, this, &HttpTransfer::InactivityTimeout);
    Deadline = new QTimer(this);
    Deadline->setObjectName(QStringLiteral("Deadline"));
    Deadline->setSingleShot(true);
    Deadline->setInterval(deadlineMs);
    connect(Deadline, &QTimer::timeout, this, &HttpTransfer::DeadlineTimeout);
}

QNetworkRequest HttpTransfer::request(const QString& path) const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(m_host, QUrl::StrictMode);
    url.setPath(path);
    QNetworkRequest r(url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    r.setRawHeader("Accept", "text/html, */*");
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
    // The length the server announces must be the length of the bytes we check, so no transparent decompression.
    r.setRawHeader("Accept-Encoding", "identity");
    return r;
}

HttpTransfer::Result HttpTransfer::get(const QString& path, qint64 maxBytes, const Sink& sink) {
    const QNetworkRequest r = request(path);
    if (!plainHost(r.url()))
        return {false, 0, {}, -1, 0, QStringLiteral("bad host \"%1\"").arg(m_host), Failure::Network};
    return run(m_net.get(r), true, maxBytes, sink);
}

HttpTransfer::Result HttpTransfer::head(const QString& path) {
    const QNetworkRequest r = request(path);
    if (!plainHost(r.url()))
        return {false, 0, {}, -1, 0, QStringLiteral("bad host \"%1\"").arg(m_host), Failure::Network};
    return run(m_net.head(r), false, -1, {});
}

void HttpTransfer::stop(Failure failure, const QString& reason) {
    if (m_failure == Failure::None) {
        m_failure = failure;
        m_abortReason = reason;
    }
    if (m_reply && m_reply->isRunning()) m_reply->abort();
}

void HttpTransfer::abort() {
    if (m_reply && m_reply->isRunning()) stop(Failure::Network, QStringLiteral("cancelled"));
}

void HttpTransfer::InactivityTimeout() {
    stop(Failure::Network, QStringLiteral("no data for %1 ms").arg(Inactivity->interval()));
}

void HttpTransfer::DeadlineTimeout() {
    stop(Failure::Deadline, QStringLiteral("not finished within %1 ms").arg(Deadline->interval()));
}

HttpTransfer::Result HttpTransfer::run(QNetworkReply* reply, bool withBody, qint64 maxBytes, const Sink& sink) {
    m_reply = reply;
    m_abortReason.clear();
    m_failure = Failure::None;
    Result out;
    reply->setReadBufferSize(ReadBuffer);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::metaDataChanged, this, [&, reply] {
        Inactivity->start();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 announced = length.isValid() ? length.toLongLong() : -1;
        // Nothing of an error page is taken for the file asked for, nor a body announced larger than the limit. The
        // reply is still reporting its headers here, so it is stopped on the loop's next turn; nothing more of its
        // body is taken meanwhile.
        const auto refuse = [&](Failure failure, const QString& reason) {
            if (m_failure == Failure::None) {
                m_failure = failure;
                m_abortReason = reason;
            }
            QMetaObject::invokeMethod(
                reply,
                [reply] {
                    if (reply->isRunning()) reply->abort();
                },
                Qt::QueuedConnection);
        };
        if (!successStatus(status)) return refuse(Failure::Status, QStringLiteral("HTTP status %1").arg(status));
        if (withBody && maxBytes >= 0 && announced > maxBytes)
            return refuse(Failure::OverLimit,
                          QStringLiteral("%1 bytes announced, at most %2 taken").arg(announced).arg(maxBytes));
        emit workBegin(withBody ? announced : 0);
    });
    // Takes what has arrived: every piece is counted against the limits before it is kept.
    const auto take = [&, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 announced = length.isValid() ? length.toLongLong() : -1;
        while (m_failure == Failure::None && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(ReadBuffer);
            if (piece.isEmpty()) break;
            if (maxBytes >= 0 && out.received + piece.size() > maxBytes)
                return stop(Failure::OverLimit, QStringLiteral("more than %1 bytes").arg(maxBytes));
            if (announced >= 0 && out.received + piece.size() > announced)
                return stop(Failure::OverLimit, QStringLiteral("more than the %1 bytes announced").arg(announced));
            out.received += piece.size();
            if (!sink)
                out.body.append(piece);
            else if (!sink(piece.constData(), piece.size()))
                return stop(Failure::Write, QStringLiteral("the body could not be stored"));
        }
    };
    // readyRead comes with every piece of the body (progress signals are throttled and can hold the last piece back).
    connect(reply, &QNetworkReply::readyRead, this, [&] {
        Inactivity->start();
        take();
        if (m_failure == Failure::None) emit work(out.received);
    });
    Inactivity->start();
    Deadline->start();
    if (reply->isRunning()) loop.exec();
    Inactivity->stop();
    Deadline->stop();
    // The application quitting ends every local loop; an unfinished transfer then counts as aborted.
    if (reply->isRunning()) stop(Failure::Network, QStringLiteral("ended"));
    if (withBody && m_failure == Failure::None) take();

    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    out.contentLength = length.isValid() ? length.toLongLong() : -1;
    out.failure = m_failure;
    out.error = m_abortReason;
    if (out.failure == Failure::None && reply->error() != QNetworkReply::NoError) {
        out.failure = Failure::Network;
        out.error = reply->errorString();
    } else if (out.failure == Failure::None && !successStatus(out.status)) {
        out.failure = Failure::Status;
        out.error = QStringLiteral("HTTP status %1").arg(out.status);
    }
    // A connection that ends early can look like a finished transfer; the announced length tells.
    if (out.failure == Failure::None && withBody && out.contentLength >= 0 && out.received != out.contentLength) {
        out.failure = Failure::Network;
        out.error = QStringLiteral("%1 of %2 bytes received").arg(out.received).arg(out.contentLength);
    }
    out.ok = out.failure == Failure::None;
    out.overLimit = out.failure == Failure::OverLimit;
    if (!out.ok) out.body.clear();
    reply->deleteLater();
    m_reply = nullptr;
    return out;
}
