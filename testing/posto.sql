-- The fuel station's automation database (f_auto) as the till reads and
-- writes it, for the tests (MariaDB). One statement per ";".

-- Nozzles: the nozzle's number, its channel in the automation and its fuel
-- (the name of the fuel's product in the till's stock); its pump and tank,
-- which the till shows where an automation keeps them (it reads the
-- nozzles without them too).
create table bicos (
  bico integer not null primary key,
  hexa varchar(3) not null,
  combustivel varchar(50),
  bomba integer,
  tanque integer
);

-- Dispensings, as the automation records them: the nozzle's channel, the
-- date (shown where an automation keeps it) and time, litres, amount, price
-- per litre, the meter reading after it, and ex (0 pending, 1 charged or
-- calibrated).
create table abastecimentos (
  id integer not null auto_increment primary key,
  registro integer not null unique,
  canal varchar(3) not null,
  data date,
  hora time,
  total_Lt double,
  total_r double,
  ppu double,
  encerrante varchar(20),
  ex integer not null default 0
);
