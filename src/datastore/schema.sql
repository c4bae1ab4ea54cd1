-- The schema of a new database, built into the program and the database maker. The program never alters or drops a
-- table; it makes these only when it lays out a new data folder.
-- Integer columns refuse values the engine cannot convert to integers: a trigger sees the value after the column's
-- conversion ('0305' has become 305), where a CHECK would still see the text.

create table _Group (
    Uniqid integer primary key autoincrement,
    GroupName varchar(100),
    TrainNumber varchar(20),
    nDate integer,
    nFromStation integer,
    nToStation integer
);

create table _Customer (
    Uniqid integer primary key autoincrement,
    Seq varchar(20),
    CustomerName varchar(64),
    CardID varchar(32),
    uGroup integer,
    Status integer not null default 0,
    OrderID varchar(64),
    Remark varchar(255)
);
create index _Customer_uGroup on _Customer(uGroup);

create table _AreaNumber (
    Uniqid integer primary key autoincrement,
    CodeID varchar(12),
    Tagname varchar(64)
);

create trigger _Group_types_insert before insert on _Group
when (new.nDate is not null and typeof(new.nDate) <> 'integer')
  or (new.nFromStation is not null and typeof(new.nFromStation) <> 'integer')
  or (new.nToStation is not null and typeof(new.nToStation) <> 'integer')
begin select raise(abort, 'datatype mismatch: nDate, nFromStation and nToStation take integers'); end;

create trigger _Group_types_update before update on _Group
when (new.nDate is not null and typeof(new.nDate) <> 'integer')
  or (new.nFromStation is not null and typeof(new.nFromStation) <> 'integer')
  or (new.nToStation is not null and typeof(new.nToStation) <> 'integer')
begin select raise(abort, 'datatype mismatch: nDate, nFromStation and nToStation take integers'); end;

create trigger _Customer_types_insert before insert on _Customer
when (new.uGroup is not null and typeof(new.uGroup) <> 'integer')
  or (new.Status is not null and typeof(new.Status) <> 'integer')
begin select raise(abort, 'datatype mismatch: uGroup and Status take integers'); end;

create trigger _Customer_types_update before update on _Customer
when (new.uGroup is not null and typeof(new.uGroup) <> 'integer')
  or (new.Status is not null and typeof(new.Status) <> 'integer')
begin select raise(abort, 'datatype mismatch: uGroup and Status take integers'); end;
