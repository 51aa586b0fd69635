#pragma once

#include "channelrecord.h"
#include "device.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>

class Comm;
class QThread;

// Abstract driver of one acquisition instrument.
//
// Threads: a driver is created, deleted and asked for its option lists on the
// GUI thread. Its Comm lives on a transport thread that the driver owns; the
// received bytes and the connection state come back through queued signals and
// are delivered by the GUI thread's event loop. Operations that wait for the
// instrument (open, readReply, readChannelData, ...) are therefore called only
// from worker threads while the GUI thread keeps running its event loop.
//
// Owners close a driver before deleting it: closeNow() from the GUI thread, or
// close() from a worker. Deleting a driver stops its transport thread.
class Collection : public Device
{
    Q_OBJECT

public:
    Collection();
    ~Collection() override;

    // --- Device -------------------------------------------------------------
    // isOpen is the one operation every driver shares: the connected flag.
    bool isOpen() override;

    // --- option lists (no input or output; any thread, also before open) -----
    virtual QStringList rateList() = 0;
    virtual QStringList commTypeList() = 0;
    virtual QStringList compensationList() = 0;
    virtual QStringList unitList(QString channelType) = 0;
    virtual QList<bool> coefficientMask(QString channelFunction) = 0; // nine flags
    virtual QStringList wiringList(QString channelType) = 0;
    virtual QStringList channelTypeList(int channelNumber) = 0;
    virtual QStringList channelFunctionList(QString channelType) = 0;
    virtual QStringList channelNumberList(int count) = 0;
    virtual int maxChannelCount() = 0;
    virtual bool validateChannels(QList<ChannelRecord> channels, QString &error) = 0;
    virtual double minScanInterval(QString rate, QList<ChannelRecord> channels) = 0;

    // --- instrument operations (worker threads, between open and close) ------
    virtual bool syncTime(QDateTime now) = 0;
    virtual bool setScanInterval(double seconds, int count) = 0;
    virtual bool readChannelData(QStringList &values) = 0;
    virtual bool triggerRead() = 0;
    virtual bool fetchChannelData(QStringList &values) = 0;
    virtual bool configureChannels(QString rate, QList<ChannelRecord> channels) = 0;
    virtual bool writeCoefficients(ChannelRecord channel) = 0;
    virtual bool readCoefficients(ChannelRecord &channel) = 0;
    virtual bool openImportFile(QString path, QList<ChannelRecord> channels) = 0;
    virtual bool readImportRecord(QDateTime time, QStringList &values) = 0;
    virtual bool closeImportFile() = 0;

    // --- hardware settings ----------------------------------------------------
    virtual QStringList baudRateList() = 0;
    virtual QStringList filterCountList() = 0;
    virtual QList<bool> hardwareParamsMask() = 0; // address, baud, IP, mask, port, filter count
    virtual bool readHardwareParams(QString &serialNumber, QString &version, QString &address, QString &baudRate,
                                    QString &ip, QString &mask, QString &port, QString &filterCount) = 0;
    virtual bool writeHardwareParams(QString address, QString baudRate, QString ip, QString mask, QString port,
                                     QString filterCount, QString &message) = 0;

    // --- base services --------------------------------------------------------
    void clearReceiveBuffer();
    QByteArray receiveBuffer();

    // Closes the link from any thread without relying on the event loop of the
    // driver's own thread: a blocking call into the transport thread, which
    // returns as soon as the transport has closed (at once when it is idle).
    // True when the link is down afterwards. This is the close for owners
    // tearing a page or run down on the GUI thread.
    bool closeNow();

    // The transport (read its `transport` to learn the kind of link in use).
    Comm *transportObject() const { return comm; }

signals:
    void Open_signals(QString commType, QString address, int baudOrPort);
    void Write_signals(QByteArray data);
    void Close_signals();

public slots:
    void State_slots(bool state);
    void ReadData_slots(QByteArray data);

protected:
    // --- shared bodies for the drivers ---------------------------------------

    // Asks the transport to open and waits for the outcome of that attempt:
    // true once the link is up and the state has reached this driver. The wait
    // lasts as long as the transport's own attempt (a TCP attempt can take
    // several seconds), bounded by the CommOpenLimit timing; `stateWaitMs` bounds
    // the wait for the state after the transport reported an open link. When
    // open gives up, the transport is told to close, so a link that comes up
    // later does not stay open behind the driver's back.
    bool openLink(const QString &commType, const QString &address, const QString &baudOrPort, qint64 stateWaitMs);

    // The generic close: emits Close_signals and polls the connected flag for up
    // to the CommCloseWait timing; true when the link is down. Called on the
    // driver's own thread (where no state could arrive while it polls) it closes
    // with closeNow() instead.
    bool closeAndWait();

    // The serial port list: appends the available port names and sorts the
    // whole list; always true.
    static bool serialPortList(QStringList &ports);

    // The text-line reply: waits up to `replyWaitMs` (polling every ReplyPoll)
    // for a line ending with "\n" in the receive buffer, takes that line out of
    // the buffer and returns it without its "\r" and "\n". Bytes after the line
    // stay for the next read; a line that only holds line ends is dropped and
    // counts as no reply. On time-out logs "读取失败：" with the bytes waiting,
    // drops the complete lines among them and keeps an unfinished line, so a
    // reply still arriving keeps its head for the next read.
    bool readTextLine(QString &reply, qint64 replyWaitMs);

    // The text command: clears the receive buffer; false when not connected;
    // otherwise writes the command as Latin-1 bytes (it carries its own line
    // end), pauses TextCommandPause and returns true.
    bool sendTextCommand(const QString &command);

    // Identification: sends "*IDN?\r\n" with sendCommand and reads the reply with
    // readReply; true when both succeed and the reply contains "FLUKE".
    bool identify(QString &reply);

    // Default lists of the models without hardware settings.
    static QStringList defaultBaudRates();       // {"9600"}
    static QStringList defaultFilterCounts();    // {"0"}
    static QList<bool> defaultHardwareMask();    // six times false

    // The transport's connection state as last reported to State_slots.
    std::atomic<bool> connected{false};
    QFile importFile;
    QList<bool> importColumns;
    Comm *comm = nullptr;
    QMutex bufferMutex;
    QThread *commThread = nullptr;
    QByteArray rxBuffer;

private:
    std::atomic<quint64> m_openRequests{0};
};
