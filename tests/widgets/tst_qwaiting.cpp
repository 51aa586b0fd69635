#include "testregistry.h"

#include "widgets/qwaiting.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMovie>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

class TstQWaiting : public QObject
{
    Q_OBJECT

private slots:
    // Modal, without a close button, and its picture moves.
    void look()
    {
        QWidget owner;
        auto *box = new QWaiting(&owner);
        QVERIFY(box->isModal());
        QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));
        const QMovie *movie = box->findChild<QMovie *>();
        QVERIFY(movie);
        QVERIFY(movie->isValid());
        QCOMPARE(movie->state(), QMovie::Running);
    }

    // While a worker runs the user cannot close the box (Escape, the window's
    // close request); the owner's close() does.
    void onlyTheOwnerCloses()
    {
        QWidget owner;
        owner.show();
        auto *box = new QWaiting(&owner);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));

        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(box->isVisible());

        QCloseEvent request;
        QSpontaneKeyEvent::setSpontaneous(&request); // as the window system sends it
        static_cast<QObject *>(box)->event(&request); // sendEvent would clear the flag
        QVERIFY(!request.isAccepted());
        QVERIFY(box->isVisible());

        box->reject();
        QVERIFY(box->isVisible());

        QVERIFY(box->close());
        QVERIFY(!box->isVisible());
        delete box;
    }
};

DAQ_TEST_CLASS(TstQWaiting)
#include "tst_qwaiting.moc"
