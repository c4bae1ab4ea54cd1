#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The passengers this seat dials. Where several seats share one office database, a batch first claims its ticked
// passengers: only rows nobody has booked and no other living seat holds. A claim ends with the confirmation, with
// release(), or a lease time after its seat stopped renewing it (killed, network gone). On the local file this seat
// is the only one: every claim is granted and the confirmation books what it is given, as it always has.
class SeatClaims {
public:
    struct Outcome {
        QList<qint64> claimed; // now held by this seat
        QList<qint64> taken;   // booked already, or held by another seat
    };
    // A passenger keyed on a call whose order number was never confirmed.
    struct Keyed {
        QString seat;      // the seat that keyed it (empty on the local file)
        QString at;        // the call's local time, "yyyy-MM-dd hh:mm:ss"
        QString recording; // base name of the call's kept recording in the group's folder; empty when none is known
    };
    // Keyed's recording while the call's recording still runs in the group's temporary file.
    static inline const QString RunningRecording = QStringLiteral("RecordWav.~tmp");
    struct Booking {
        QList<qint64> booked; // booked under the order number
        QList<qint64> lost;   // no longer this seat's (its lease lapsed and another seat took it, or booked elsewhere)
    };

    // The program's own seat on the data module's connection, with the lease of the settings.
    static SeatClaims& program();

    // seat is what other seats show (login@machine); every SeatClaims has a key of its own besides.
    SeatClaims(Connection& connection, const QString& seat, int leaseSeconds);

    // Claims ids in one statement.
    Outcome claim(const QList<qint64>& ids);
    // Books ids under order in one statement: the rows this seat holds and those no other living seat holds
    // (passengers keyed by hand). Ends their claims.
    Booking confirm(const QString& order, const QList<qint64>& ids);
    // Ends this seat's claims on ids (all of them when ids is empty).
    void release(const QList<qint64>& ids = {});
    // Ends this seat's claims on every passenger but keep.
    void releaseAllBut(const QList<qint64>& keep);

    // Stores id as keyed on the call callKey (at: the call's local time), before its first key goes out. False when
    // this seat may not key it: booked meanwhile, keyed on another call, or (office server) its claim is no longer
    // this seat's. Throws DbError: then nothing may be keyed either.
    bool markKeyed(qint64 id, const QString& callKey, const QString& at);
    // None of id's keys went out on callKey after all (the send was refused, the call ended first).
    void unmarkKeyed(qint64 id, const QString& callKey);
    // The recording of the call now runs into the group's temporary file for these passengers.
    void recordingRuns(const QList<qint64>& ids);
    // The group's temporary recording was kept as baseName: this seat's passengers whose call recorded into it are
    // linked to it. Returns how many.
    int linkRecording(qint64 group, const QString& baseName);
    // The group's passengers keyed on a call never confirmed (none of them booked).
    QHash<qint64, Keyed> keyed(qint64 group);
    // An operator heard the call and says it booked nothing: ids are no longer keyed, and the claims that kept
    // them from other seats end. Returns those that were keyed.
    QList<qint64> releaseKeyed(const QList<qint64>& ids);
    // Keeps this seat's claims from lapsing; a seat calls it well within the lease (a third of it).
    void renew();
    // Rows of group held by other living seats, with the seat that holds each (passengers keyed on a call never
    // confirmed are not: they are shown as keyed). nextLapseMs, when given, receives in how many milliseconds the
    // first of these claims lapses (-1 when none is held).
    QHash<qint64, QString> heldElsewhere(qint64 group, qint64* nextLapseMs = nullptr);

    // The local file's booking: every given row, as it has always been.
    static QString bookingStatement(const QString& order, const QList<qint64>& ids);

    QString seat() const { return m_seat; }
    // The seat as keyed passengers name it: login@machine on the office server, empty on the local file.
    QString keyingSeat();
    int leaseSeconds() const { return m_lease; }
    // login@machine for the program's connection.
    static QString seatName(Connection& connection);

private:
    // Lists up to this long are claimed by a statement the server keeps planned.
    static constexpr int ShortList = 64;

    SeatClaims(Connection* connection, int leaseSeconds);
    // The claim statement.
    QStringList claimLines(const QList<qint64>& ids);
    // The booking statement of confirm, on the server, once the gate is passed.
    Booking bookClaimed(const QString& order, const QList<qint64>& ids);
    // Ends this seat's claims on the server: all of them, or those the condition (a line "and ...") picks.
    void endOwnClaims(const QString& condition);
    Connection* connection() const;

    Connection* m_connection; // null: the data module's connection, whichever is open
    QString m_seat;
    QString m_key;
    int m_lease;
};
