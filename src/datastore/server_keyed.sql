-- Passengers whose keys went out on a call whose order number was never confirmed: the railway may have booked them,
-- so no seat's batch claims them until an operator books them from the call's recording or says the call booked
-- nothing. A row is written before the passenger's first key goes out. KeyedAt is the seat's local time of the call;
-- Recording the base name of the call's kept recording in the group's folder ("RecordWav.~tmp" while it runs).
-- make-database --server adds it to a database made before it existed, with the rights the seats' logins hold on
-- _Claim.
create table if not exists _Keyed (
    uCustomer integer primary key references _Customer(Uniqid) on delete cascade,
    uGroup integer not null,
    Seat text not null default '',
    SeatKey text not null default '',
    CallKey text not null default '',
    KeyedAt text not null,
    Recording text not null default ''
);
create index if not exists _Keyed_uGroup on _Keyed(uGroup);
create or replace trigger _Keyed_announce_added after insert on _Keyed referencing new table as changed
    for each statement execute function trelwick_announce_claims();
create or replace trigger _Keyed_announce_ended after delete on _Keyed referencing old table as changed
    for each statement execute function trelwick_announce_claims();
create or replace trigger _Keyed_announce_changed after update on _Keyed referencing new table as changed
    for each statement execute function trelwick_announce_claims();
do $$
declare r record;
begin
    for r in select distinct grantee from information_schema.role_table_grants
             where table_name = '_claim' and table_schema = current_schema() and privilege_type = 'DELETE'
               and grantee <> current_user loop
        execute format('grant select, insert, update, delete on _Keyed to %I', r.grantee);
    end loop;
end $$;
-- A database made before the list read a group's passengers in order from its index gains that index in place of the
-- one on the group alone (it serves every look-up by group as well); quietly where it is in place already.
do $$
begin
    if to_regclass('_Customer_uGroup_Uniqid') is null then
        create index _Customer_uGroup_Uniqid on _Customer(uGroup, Uniqid);
    end if;
    if to_regclass('_Customer_uGroup') is not null then
        drop index _Customer_uGroup;
    end if;
end $$;
