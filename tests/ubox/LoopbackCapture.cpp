/*
 * Runs tcpdump on the loopback interface, then takes its capture file apart into raw bytes, UDP
 * payloads and TCP payloads. start() returns true only once tcpdump says it is listening, so
 * traffic sent after that is in view. The payloads are filled in by stop(), so clearKeys() has
 * nothing to decode before it.
 */
#include "LoopbackCapture.h"

#include "SipPeers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace {

constexpr int kLinkEthernet = 1;
constexpr int kLinkCooked = 113;

// Lowest byte first: d4 c3 b2 a1 reads as 0xa1b2c3d4. Going through uchar keeps bytes above 0x7f
// from being sign-extended.
quint32 u32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; // capture's own order
}

// The payload of one captured frame when it is IPv4 of the protocol (17 UDP, 6 TCP); empty otherwise.
QByteArray payload(const QByteArray& frame, int link, int protocol) {
    // Offset of the IP header behind the link header; an unknown link type gives -1 and so an
    // empty payload. On Ethernet with a 20-byte IP header, transport starts at 14 + 5 * 4 = 34 and
    // UDP data at 42.
    const qsizetype ip = link == kLinkEthernet ? 14 : link == kLinkCooked ? 16 : -1;
    if (ip < 0 || frame.size() < ip + 20 || (uchar(frame[ip]) >> 4) != 4 || uchar(frame[ip + 9]) != protocol) return {};
    const qsizetype transport = ip + (uchar(frame[ip]) & 0x0f) * 4;
    // A short UDP packet can end within 20 bytes of its header and still carry data; a TCP header
    // alone needs 20.
    if (frame.size() < transport + 20)
        return protocol == 17 && frame.size() >= transport + 8 ? frame.mid(transport + 8) : QByteArray();
    // TCP states its header length in 32-bit words, so options are skipped: a value of 8 means 32
    // bytes.
    const qsizetype header = protocol == 17 ? 8 : (uchar(frame[transport + 12]) >> 4) * 4;
    return frame.mid(transport + header);
}

} // namespace

LoopbackCapture::~LoopbackCapture() {
    endProcess(tcpdump);
}

bool LoopbackCapture::start(const QList<quint16>& ports) {
    if (!dir.isValid() || ports.isEmpty()) return false;
    QStringList filter;
    for (quint16 port : ports)
        filter << "port " + QString::number(port);
    tcpdump.setProcessChannelMode(QProcess::SeparateChannels);
    // Immediate mode: packets still in a capture block when tcpdump ends would be lost.
    tcpdump.start("tcpdump", {"-i", "lo", "-n", "-U", "--immediate-mode", "-s", "0", "-w", dir.filePath("capture.pcap"),
                              filter.join(" or ")});
    if (!tcpdump.waitForStarted(5000)) return false;
    // A started process is not capturing yet; its "listening on" message on stderr tells when it
    // is. The text is gathered across reads since it may arrive in pieces.
    const QDeadlineTimer deadline(10000);
    QByteArray said;
    while (!deadline.hasExpired() && tcpdump.state() == QProcess::Running) {
        tcpdump.waitForReadyRead(100);
        said += tcpdump.readAllStandardError();
        if (said.contains("listening on")) return true;
    }
    qWarning("tcpdump did not start: %s", said.constData());
    return false;
}

bool LoopbackCapture::stop() {
    tcpdump.terminate();
    if (!tcpdump.waitForFinished(5000)) return false;
    QFile f(dir.filePath("capture.pcap"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray pcap = f.readAll();
    // Only a capture with this magic number in the byte order u32 reads is accepted; the link type
    // sits at offset 20 of the 24-byte file header.
    if (pcap.size() < 24 || u32(pcap, 0) != 0xa1b2c3d4) return false;
    const int link = static_cast<int>(u32(pcap, 20));
    for (qsizetype at = 24; at + 16 <= pcap.size();) {
        // Each record has a 16-byte header with the captured length at offset 8: a 60-byte frame
        // at 24 puts the next record at 100. A record cut off at the end of the file stops the
        // loop, and the frames before it are kept.
        const qsizetype length = u32(pcap, at + 8);
        if (at + 16 + length > pcap.size()) break;
        const QByteArray frame = pcap.mid(at + 16, length);
        all += frame;
        if (const QByteArray udp = payload(frame, link, 17); !udp.isEmpty()) udpPayloads << udp;
        if (const QByteArray tcp = payload(frame, link, 6); !tcp.isEmpty()) tcpPayloads << tcp;
        at += 16 + length;
    }
    return true;
}

QString LoopbackCapture::clearKeys(int payloadType) const {
    static const char kKeys[] = "0123456789*#ABCD";
    QString keys;
    quint32 lastStamp = 0;
    bool any = false;
    for (const QByteArray& p : udpPayloads) {
        // At least 12 bytes of RTP header and 4 of event data, version 2; the 0x7f mask drops the
        // marker bit from the payload type.
        if (p.size() < 16 || (uchar(p[0]) >> 6) != 2 || (uchar(p[1]) & 0x7f) != payloadType) continue;
        const quint32 stamp =
            quint32(uchar(p[4])) << 24 | quint32(uchar(p[5])) << 16 | quint32(uchar(p[6])) << 8 | uchar(p[7]);
        const int event = uchar(p[12]);
        // One key per event: its copies share the timestamp.
        if ((any && stamp == lastStamp) || event > 15) continue;
        any = true;
        lastStamp = stamp;
        keys += QChar(kKeys[event]);
    }
    return keys;
}
