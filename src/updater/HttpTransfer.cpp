#include "updater/HttpTransfer.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

HttpTransfer::HttpTransfer(const QString& host, int inactivityMs, QObject* parent) : QObject(parent), m_host(host) {
    m_net.setProxy(QNetworkProxy::NoProxy);
    m_net.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    Inactivity = new QTimer(this);
    Inactivity->setObjectName(QStringLiteral("Inactivity"));
    Inactivity->setSingleShot(true);
    Inactivity->setInterval(inactivityMs);
    connect(Inactivity, &QTimer::timeout, this, &HttpTransfer::InactivityTimeout);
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

namespace {
// The host setting may name a host and port, nothing more.
bool plainHost(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty();
}
} // namespace

HttpTransfer::Result HttpTransfer::get(const QString& path, qint64 maxBytes) {
    const QNetworkRequest r = request(path);
    if (!plainHost(r.url())) return {false, 0, {}, -1, QStringLiteral("bad host \"%1\"").arg(m_host)};
    return run(m_net.get(r), true, maxBytes);
}

HttpTransfer::Result HttpTransfer::head(const QString& path) {
    const QNetworkRequest r = request(path);
    if (!plainHost(r.url())) return {false, 0, {}, -1, QStringLiteral("bad host \"%1\"").arg(m_host)};
    return run(m_net.head(r), false, -1);
}

void HttpTransfer::abort() {
    if (m_reply && m_reply->isRunning()) {
        if (m_abortReason.isEmpty()) m_abortReason = QStringLiteral("cancelled");
        m_reply->abort();
    }
}

void HttpTransfer::InactivityTimeout() {
    m_abortReason = QStringLiteral("no data for %1 ms").arg(Inactivity->interval());
    abort();
}

HttpTransfer::Result HttpTransfer::run(QNetworkReply* reply, bool withBody, qint64 maxBytes) {
    m_reply = reply;
    m_abortReason.clear();
    m_overLimit = false;
    Result out;
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, withBody] {
        Inactivity->start();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        emit workBegin(withBody ? (length.isValid() ? length.toLongLong() : -1) : 0);
    });
    // readyRead comes with every piece of the body (progress signals are throttled and can hold the last piece back).
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, maxBytes] {
        Inactivity->start();
        const qint64 received = reply->bytesAvailable();
        if (maxBytes >= 0 && received > maxBytes) {
            m_abortReason = QStringLiteral("more than %1 bytes").arg(maxBytes);
            m_overLimit = true;
            reply->abort();
            return;
        }
        emit work(received);
    });
    Inactivity->start();
    if (reply->isRunning()) loop.exec();
    Inactivity->stop();
    // The application quitting ends every local loop; an unfinished transfer then counts as aborted.
    if (reply->isRunning()) {
        m_abortReason = QStringLiteral("ended");
        reply->abort();
    }

    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    out.contentLength = length.isValid() ? length.toLongLong() : -1;
    out.overLimit = m_overLimit;
    if (!m_abortReason.isEmpty())
        out.error = m_abortReason;
    else if (reply->error() != QNetworkReply::NoError)
        out.error = reply->errorString();
    else if (out.status < 200 || out.status > 299)
        out.error = QStringLiteral("HTTP status %1").arg(out.status);
    if (out.error.isEmpty() && withBody) {
        out.body = reply->readAll();
        // A connection that ends early can look like a finished transfer; the announced length tells.
        if (out.contentLength >= 0 && out.body.size() != out.contentLength) {
            out.error = QStringLiteral("%1 of %2 bytes received").arg(out.body.size()).arg(out.contentLength);
            out.body.clear();
        }
    }
    out.ok = out.error.isEmpty();
    reply->deleteLater();
    m_reply = nullptr;
    return out;
}
