// A test executable whose test functions run modal dialogs, for the seam's own
// test (tst_modalwatch.cpp): it is run as a child process and its report read.
#include "messageseam.h"
#include "testregistry.h"

#include <QDialog>
#include <QTest>

class ModalProbe : public QObject
{
    Q_OBJECT

private slots:
    // Nobody serves this dialog: the watchdog fails the function and ends it.
    void strayDialog()
    {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Stray dialog"));
        dialog.exec();
    }
    // A served dialog that the test's action leaves open.
    void servedButLeftOpen()
    {
        TestSupport::serveDialog<QDialog>([](QDialog *) {});
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Left open"));
        dialog.exec();
    }
    // A served dialog ended by its action: passes.
    void served()
    {
        QString title;
        TestSupport::serveDialog<QDialog>([&](QDialog *d) {
            title = d->windowTitle();
            d->accept();
        });
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Served"));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(title, QStringLiteral("Served"));
    }
};

DAQ_TEST_CLASS(ModalProbe)
#include "modalprobe.moc"
