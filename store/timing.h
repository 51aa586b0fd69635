#pragma once

#include <QtGlobal>

// One place for every poll, wait and time-out of the program. The defaults are
// the values the program runs with; tests shrink them all at once with
// setScale() (and may pin single values with override()).
//
// Add a constant to the section of its area, give it its production value in
// milliseconds, and read it through Timing::ms().
namespace Timing {

enum Key : int {
    // --- shell -------------------------------------------------------------
    SplashWait,          // splash picture shown before the database opens
    StatusClockPeriod,   // status-bar clock
    BackupCheckPeriod,   // automatic backup check
    DatabaseBusyTimeout, // how long a statement waits for the other connection's lock

    // --- mail and update (shell) ---------------------------------------------
    SmtpReplyWait,       // one blocking wait for an SMTP reply
    UpdateReplyWait,     // the update check's wait for its JSON reply

    // --- instruments: transport and driver base -----------------------------
    CommOpenPoll,        // poll step while waiting for the connected flag
    CommTcpConnect,      // the transport's own TCP connect attempt
    CommCloseWait,       // how long an owner's close waits for the transport thread
    ReplyPoll,           // poll step while waiting for a reply
    TextCommandPause,    // fixed pause after every text command
    TextReplyWait,       // shared text-line reply wait

    // --- instruments: Bluetooth ---------------------------------------------
    BleScan,             // advertisement scan length in the transport

    KeyCount
};

// Production value of a key, in milliseconds.
qint64 defaultMs(Key key);

// Value in force: the default (or an override) times the scale, never below 1 ms
// unless the default itself is 0.
qint64 ms(Key key);

// Tests only: scale every value, e.g. 0.05 for twenty times faster.
void setScale(double factor);
double scale();

// Tests only: pin one key to a value (already scaled, in ms); a negative value removes it.
void override(Key key, qint64 valueMs);
void resetOverrides();

} // namespace Timing
