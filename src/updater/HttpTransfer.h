#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QNetworkReply;

// Plain HTTP to the update server. Each call waits for its transfer in a local event loop on the GUI thread, so the
// window keeps painting and its button keeps working meanwhile. Redirects are not followed, no proxy is used, a
// transfer that receives nothing for the inactivity time fails, and so does one still running at its deadline (a
// server dripping a byte now and then never trips the inactivity timer).
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    enum class Failure { None, Network, Status, OverLimit, Deadline, Write };
    struct Result {
        bool ok = false;
        int status = 0;            // HTTP status, 0 when none arrived
        QByteArray body;           // GET without a sink only
        qint64 contentLength = -1; // from the response headers, -1 when absent
        qint64 received = 0;       // body bytes taken from the network
        QString error;             // why it failed, for the record
        Failure failure = Failure::None;
        bool overLimit = false; // the body (or its announced length) was larger than the caller's limit
    };
    // Takes each piece of the body as it arrives; false stops the transfer (the bytes could not be kept).
    using Sink = std::function<bool(const char* data, qint64 size)>;

    // host is "name" or "name:port"; inactivityMs > 0; deadlineMs > 0 bounds each whole transfer.
    HttpTransfer(const QString& host, int inactivityMs, int deadlineMs, QObject* parent = nullptr);

    // maxBytes >= 0 fails a GET whose body (announced or received) is larger, as soon as that shows. With a sink the
    // body goes to it piece by piece and is never held whole here.
    Result get(const QString& path, qint64 maxBytes = -1, const Sink& sink = {});
    Result head(const QString& path);

    // Stops the transfer under way; it then fails. Safe to call when none is running.
    void abort();
    // The inactivity timer's handler: nothing arrived for too long.
    void InactivityTimeout();
    // The deadline timer's handler: the transfer as a whole took too long.
    void DeadlineTimeout();
    QTimer* Inactivity;
    QTimer* Deadline;

signals:
    // At the start of every transfer, with the expected size (-1 when unknown, 0 when there is no body).
    void workBegin(qint64 expected);
    // During the transfer, with the bytes received so far.
    void work(qint64 count);

private:
    Result run(QNetworkReply* reply, bool withBody, qint64 maxBytes, const Sink& sink);
    QNetworkRequest request(const QString& path) const;
    void stop(Failure failure, const QString& reason);

    QString m_host;
    QNetworkAccessManager m_net;
    QPointer<QNetworkReply> m_reply;
    QString m_abortReason;
    Failure m_failure = Failure::None;
};
