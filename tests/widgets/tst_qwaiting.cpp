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

    // The box keeps its 300 x 80 unless its text needs more width, in the font
    // of its owner's style sheet: then it widens so the text shows whole.
    void textShowsWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wider");
        QTest::newRow("short") << QString("测试中，请稍等...") << false;
        QTest::newRow("English") << QString("Applying settings, please wait...") << true;
        QTest::newRow("long Chinese") << QString("参数设置中，请稍等...参数设置中，请稍等...") << true;
    }
    void textShowsWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, wider);
        QWidget owner;
        owner.setStyleSheet("font: 16pt \"宋体\";");
        owner.show();
        auto *box = new QWaiting(&owner);
        box->setText(text);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QLabel *label = nullptr;
        for (QLabel *l : box->findChildren<QLabel *>())
            if (l->text() == text)
                label = l;
        QVERIFY(label);
        QCOMPARE(box->height(), 80);
        QCOMPARE(box->width() > 300, wider);
        QVERIFY(label->width() >= label->sizeHint().width());
        QVERIFY(label->geometry().right() < box->width());
        QVERIFY(box->close());
        delete box;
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
