#pragma once

// A packet capture on the loopback interface by tcpdump, limited to the ports a test names, and what an onlooker
// could read in it: the raw bytes, and the keys carried as clear telephone events in the UDP packets.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class LoopbackCapture {
public:
    ~LoopbackCapture();
    // Starts capturing packets to or from any of the ports; false when tcpdump did not come up.
    bool start(const QList<quint16>& ports);
    // Stops and reads the capture.
    bool stop();
    // Every captured packet's bytes, one after the other.
    QByteArray bytes() const { return all; }
    // The data of each TCP segment that carried any.
    QList<QByteArray> tcpData() const { return tcpPayloads; }
    // The keys an onlooker decodes from RTP packets of the payload type as RFC 4733 events, one per event.
    QString clearKeys(int payloadType) const;

private:
    QTemporaryDir dir;
    QProcess tcpdump;
    QByteArray all;
    QList<QByteArray> udpPayloads;
    QList<QByteArray> tcpPayloads;
};
