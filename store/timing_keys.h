// Every poll, wait and time-out of the program with its production value in
// milliseconds. One line each: DAQ_TIMING(Name, milliseconds). Add new ones to
// the section of their area. (No include guard: included with DAQ_TIMING defined.)

// --- shell ---------------------------------------------------------------
DAQ_TIMING(SplashWait, 2000)          // splash picture shown before the database opens
DAQ_TIMING(StatusClockPeriod, 1000)   // status-bar clock
DAQ_TIMING(BackupCheckPeriod, 300000) // automatic backup check
DAQ_TIMING(DatabaseBusyTimeout, 5000) // a statement's wait for the other connection's lock

// --- shell: mail and update ------------------------------------------------
DAQ_TIMING(SmtpReplyWait, 1000)       // one blocking wait for an SMTP reply
DAQ_TIMING(SmtpTlsHandshake, 5000)    // the TLS handshake after STARTTLS
DAQ_TIMING(UpdateReplyWait, 10000)    // the update check's wait for its reply

// --- services ------------------------------------------------------------------
DAQ_TIMING(WorkerShutdownWait, 10000) // program end: longest wait for running worker threads

// --- acquisition: alarm e-mail ----------------------------------------------
DAQ_TIMING(AlarmMailRetryPause, 5000)     // pause before the one retry of an alarm mail that failed

// --- acquisition: online run -------------------------------------------------
DAQ_TIMING(OnlineDevicePause, 100)        // set-up: pause after each device's channel configuration
DAQ_TIMING(OnlineReconnectWait, 25000)    // reconnection: devices closed this long before they are opened again
DAQ_TIMING(OnlineDisplayMinPeriod, 1000)  // shortest period of the run's display timer

// --- instruments: transport and driver base ----------------------------------
DAQ_TIMING(CommOpenPoll, 100)         // poll step while waiting for the connected flag
DAQ_TIMING(CommTcpConnect, 3000)      // the transport's own TCP connect attempt
DAQ_TIMING(CommConnectSlice, 20)      // a pending connect checks this often whether a close aborted it
DAQ_TIMING(CommOpenLimit, 30000)      // longest wait for the transport's own open attempt
DAQ_TIMING(CommOpenStateWait, 4000)   // open: wait for the connected state once the link is up (40 x 100 ms)
DAQ_TIMING(CommCloseWait, 4000)       // the generic close polling the connected flag (40 x 100 ms)
DAQ_TIMING(SerialGatherHold, 20)      // a serial link's hold after a read while more bytes of a reply of unknown length gather (at most)
DAQ_TIMING(SerialReplyGather, 1000)   // a serial link's hold after a read while the rest of a reply of known length arrives (at most)
DAQ_TIMING(ReplyPoll, 10)             // poll step while waiting for a reply
DAQ_TIMING(TextCommandPause, 200)     // fixed pause after every text command
DAQ_TIMING(TextReplyWait, 3000)       // shared text-line reply wait
DAQ_TIMING(RegisterReplyWait, 3000)   // register frame reply wait (300 x 10 ms)
DAQ_TIMING(ReplyTurnaround, 100)      // added to a reply's line time: the instrument's time to start answering

// --- instruments: Bluetooth --------------------------------------------------
DAQ_TIMING(BleScan, 1500)             // advertisement scan length in the transport
DAQ_TIMING(BleConnectWait, 10000)     // connecting to a device and reading its services
DAQ_TIMING(BleDiscoveryWait, 10000)   // reading the characteristics of one service
DAQ_TIMING(BleRequestWait, 5000)      // one short request of the Bluetooth back-end (subscribe, write, close)

// --- instruments: Fluke drivers ----------------------------------------------
DAQ_TIMING(FlukeOpenStateWait, 1200)      // open: wait for the connected state once the link is up (12 x 100 ms)
DAQ_TIMING(Fluke1586FetchWait, 120000)    // 1586A: shortest wait for a measurement reply (40 x 3 s)
DAQ_TIMING(Fluke1586FetchMargin, 30000)   // 1586A: added to the configured table's scan time for the reply wait
DAQ_TIMING(Fluke159xReplyWait, 10000)     // 159x: text-line reply wait (1000 x 10 ms)
DAQ_TIMING(Fluke159xSettle, 5000)         // 159x: pause before and after sending a channel configuration
DAQ_TIMING(Fluke159xContinuousStart, 30000) // 159x: first fetch after starting continuous measurement
DAQ_TIMING(Fluke159xFetchPause, 300)      // 159x: pause after a failed reading and after each channel

// --- instruments: M310 register family ------------------------------------
DAQ_TIMING(M310RegConfigureSettle, 2000)  // channel configuration: pause after the last write
DAQ_TIMING(M310RegReadPause, 200)         // hardware settings: pause after each read
DAQ_TIMING(M310RegWritePause, 1000)       // hardware settings: pause before each write after the first

// --- instruments: M320 driver -------------------------------------------------
DAQ_TIMING(M320ScanWait, 156000)          // M320: one scan's reply after the trigger (52 x 3 s)
DAQ_TIMING(M320SettingsPause, 1000)       // M320: pause between two hardware-settings writes

// --- instruments: M310 text dialect (M310 text family, M450) -----------------
DAQ_TIMING(M310TextGainOffsetPause, 500)  // between the gain and the offset command of a correction
DAQ_TIMING(M310TextChannelsOnPause, 1500) // after switching the channels on
DAQ_TIMING(M450ColdJunctionPause, 500)    // M450: between the cold-junction kind and its temperature

// --- instruments: device-information registers and M580 -----------------------
DAQ_TIMING(DeviceInfoWritePause, 1000)    // between two writes of the hardware settings
DAQ_TIMING(M580BlockPause, 30)            // M580: between the temperature and the resistance block
DAQ_TIMING(M580BlockRetryPause, 300)      // M580: after a failed block-read attempt
DAQ_TIMING(M580CoefficientPause, 100)     // M580: after each coefficient write of a configuration

// --- instruments: M420 driver --------------------------------------------------
DAQ_TIMING(M420ValueRetryPause, 300)      // M420: after a failed attempt to read the values
DAQ_TIMING(M420SocketReplyWait, 3000)     // M420: one answer of a probe's memory (3000 x 1 ms)

// --- instruments: K60 family (K60, K70, QV27 modules) ------------------------
DAQ_TIMING(K60BlockReplyWait, 1000)   // binary value block: reply wait (1000 polls of 1 ms), scaled to the line
DAQ_TIMING(K60BlockRetryPause, 100)   // binary value block: pause after a failed try
DAQ_TIMING(K60ReadRetryPause, 300)    // value and table reads: pause after a failed try
DAQ_TIMING(K60BlockGap, 30)           // value read: pause between the temperature and the resistance block
DAQ_TIMING(K60CoefficientPause, 100)  // channel configuration: pause after each coefficient write

// --- instruments: K60_TC thermocouple module and K90 meter ----------------------
DAQ_TIMING(K60TcReplyWait, 1000)      // K60_TC: reply wait, text (500 x 2 ms) and value blocks (1000 polls of 1 ms), scaled to the line
DAQ_TIMING(K60TcConfigureSettle, 3000) // K60_TC: pause that ends a channel configuration

// --- setup pages --------------------------------------------------------------
DAQ_TIMING(BaudSearchPause, 1000)     // hardware settings: pause after a baud rate that did not answer

// --- acquisition: record import -------------------------------------------------
DAQ_TIMING(ImportProgressPeriod, 200) // the busy box shows the import's progress this often

// --- calibration: temperature sources and standard thermometers ---------------
DAQ_TIMING(FieldOpenWait, 12000)      // a source's open: serial port or TCP connect, one deadline
DAQ_TIMING(FieldOpenPoll, 100)        // poll step while a source's open is under way
DAQ_TIMING(FieldCommandPause, 200)    // pause after every source command
DAQ_TIMING(FieldReplyFirstWait, 300)  // pause before a source's reply is looked for
DAQ_TIMING(FieldReplyPoll, 100)       // poll step while waiting for a source's reply
DAQ_TIMING(FieldReplyWait, 6000)      // longest wait for a source's reply after the first pause
DAQ_TIMING(FieldDryStartPause, 500)   // dry well: pause before switching the output on
DAQ_TIMING(FieldDrySetpointPause, 500) // dry well: pause between writing and reading back the set point
DAQ_TIMING(Y56OpenPause, 5000)        // Bluetooth thermometer: pause at the start of an open
DAQ_TIMING(Y56Scan, 1000)             // Bluetooth thermometer: advertisement scan length
DAQ_TIMING(Y56ConnectWait, 15000)     // Bluetooth thermometer: connecting and reading its services
DAQ_TIMING(Y56Poll, 100)              // Bluetooth thermometer: poll step of open and of a reading
DAQ_TIMING(Y56ReadWait, 5000)         // Bluetooth thermometer: one pass waiting for a fresh reading
DAQ_TIMING(Y56CommandPause, 200)      // Bluetooth thermometer: pause before the probe set-up and after the close command
DAQ_TIMING(Y56CloseWait, 2000)        // Bluetooth thermometer: wait for the link to close
DAQ_TIMING(Y56ClosePoll, 10)          // Bluetooth thermometer: poll step of the close
DAQ_TIMING(LinkTestRetryPause, 1000)  // link test of a source or standard: pause between Bluetooth attempts
DAQ_TIMING(LinkTestBluetoothLimit, 30000) // link test: no new Bluetooth attempt begins after this

// --- calibration: the calibration run ------------------------------------------
DAQ_TIMING(CalStablePeriod, 20000)    // automatic run: time between two stability queries of the source
DAQ_TIMING(CalWaitStep, 1000)         // step of the stability and delay waits: a stop is seen within one step
DAQ_TIMING(CalDelayMinute, 60000)     // one minute of the stabilisation delay before each batch
DAQ_TIMING(CalConfirmPoll, 100)       // a worker looks this often whether its batch confirmation was closed
DAQ_TIMING(CalNextBatchPoll, 10)      // manual point: looks this often for the click that starts the next batch
