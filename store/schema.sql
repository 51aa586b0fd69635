-- The delivered database "DAQ-M3X0.db3". Every value is stored as text; the
-- column order is part of the file format (inserts name no columns, readers
-- take columns by position). Rows are identified exactly by SQLite's rowid.
PRAGMA journal_mode = WAL;

CREATE TABLE AcquisitionDevice (
  Number TEXT, Model TEXT, SerialNumber TEXT, ScanInterval TEXT, ScanRate TEXT,
  ChannelConfig TEXT, SignalMode TEXT, IP_COM TEXT, Port_BaudRate TEXT
);
CREATE INDEX AcquisitionDevice_SerialNumber ON AcquisitionDevice (SerialNumber);

CREATE TABLE ChannelConfig (
  Name TEXT, CreateTime TEXT, Mode TEXT, Reserved TEXT, ChannelCount TEXT,
  ChannelNo TEXT, ChannelLabel TEXT, ChannelType TEXT, ChannelFunction TEXT, Wiring TEXT,
  [MX+B_M] TEXT, [MX+B_B] TEXT, A_C0 TEXT, B_C1 TEXT, C_C2 TEXT, D_C3 TEXT,
  R0_C4 TEXT, A4_C5 TEXT, B4_C6 TEXT, Unit TEXT, Compensation TEXT, ColdJunction TEXT,
  LowerAlarmOn TEXT, LowerAlarm TEXT, UpperAlarmOn TEXT, UpperAlarm TEXT
);
CREATE INDEX ChannelConfig_Name ON ChannelConfig (Name);
CREATE INDEX ChannelConfig_Mode ON ChannelConfig (Mode);

CREATE TABLE Parameters (
  Name TEXT, CreateTime TEXT, Start TEXT, "End" TEXT, DeviceNumbers TEXT, DeviceModels TEXT,
  SerialNumbers TEXT, Interval TEXT, Rate TEXT, SignalModes TEXT, IP_COMs TEXT,
  Port_BaudRates TEXT, ChannelConfigs TEXT, ChannelIds TEXT, ChannelUnits TEXT
);
CREATE INDEX Parameters_Name ON Parameters (Name);

CREATE TABLE ParametersData (
  Name TEXT, SampleTime TEXT, SampleValues TEXT
);
-- A project's samples are read in the order they were written (rowid order),
-- which an index on the name alone yields without sorting.
CREATE INDEX ParametersData_Name ON ParametersData (Name);

CREATE TABLE AuditLog (
  Time TEXT, Type TEXT, Content TEXT
);
CREATE INDEX AuditLog_Time ON AuditLog (Time);

CREATE TABLE SystemSet (
  Name TEXT PRIMARY KEY, Data TEXT
);
-- Values are shown with two decimals until the user chooses otherwise.
INSERT INTO SystemSet VALUES ('DataAccuracy', '2');
