#pragma once

#include <QObject>
#include <QStringList>
#include <QThread>

class BleLink;

// Lists the Bluetooth device names (BleLink::deviceNames) on a thread of its
// own, so the thread that asks keeps running during the scan. finished() is
// delivered on the thread the scan object lives on. Destroying the object
// waits for a scan in progress.
class BleNameScan : public QObject {
    Q_OBJECT
public:
    explicit BleNameScan(QObject *parent = nullptr);
    ~BleNameScan() override;

    // Starts a scan on `link`, which must outlive the scan. False while one is running.
    bool start(BleLink &link, int durationMs = -1);
    bool isRunning() const;

signals:
    // ok: the scan could run; names: the names heard, then the name last used.
    void finished(bool ok, const QStringList &names);

private:
    QThread *m_thread = nullptr;
};
