// The store's own waits and those of the pages and services, with their
// production values in milliseconds. One line each: DAQ_TIMING(Name,
// milliseconds), or DAQ_TIMING_ANSWER for a wait that ends on an answer (see
// timing.h), in the section of its area. The instrument framework, each
// driver family and the calibration name theirs next to their code (see
// timing.h). (No include guard: included by timing.h inside namespace Timing.)

// --- shell ---------------------------------------------------------------
DAQ_TIMING(SplashWait, 2000)          // splash picture shown before the database opens
DAQ_TIMING(StatusClockPeriod, 1000)   // status-bar clock
DAQ_TIMING(BackupCheckPeriod, 300000) // automatic backup check
DAQ_TIMING_ANSWER(DatabaseBusyTimeout, 5000) // a statement's wait for the other connection's lock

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

// --- setup pages --------------------------------------------------------------
DAQ_TIMING(BaudSearchPause, 1000)     // hardware settings: pause after a baud rate that did not answer

// --- reports -----------------------------------------------------------------------
DAQ_TIMING(ReportViewProgressPeriod, 200) // the report page's busy box shows a view's progress this often

// --- acquisition: record import -------------------------------------------------
DAQ_TIMING(ImportProgressPeriod, 200) // the busy box shows the import's progress this often
