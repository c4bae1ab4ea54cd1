-- Passengers whose keys went out on a call whose order number was never confirmed: the railway may have booked them.
-- A row is written before the passenger's first key goes out and ends with the booking or with an operator's word
-- that the call booked nothing. Made by a new database and, on opening, in a database made before it existed.
-- KeyedAt is the local time of the call ("yyyy-MM-dd hh:mm:ss"); Seat the seat that keyed (empty on the local file);
-- Recording the base name of the call's kept recording in the group's folder, "RecordWav.~tmp" while the call's
-- recording still runs, empty when none was made.
create table if not exists _Keyed (
    uCustomer integer primary key,
    uGroup integer not null,
    Seat varchar(128) not null default '',
    SeatKey varchar(64) not null default '',
    CallKey varchar(64) not null default '',
    KeyedAt varchar(32) not null,
    Recording varchar(255) not null default ''
);
create index if not exists _Keyed_uGroup on _Keyed(uGroup);
