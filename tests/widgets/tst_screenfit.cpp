#include "testregistry.h"

#include "widgets/screenfit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

class TstScreenFit : public QObject
{
    Q_OBJECT

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void initTestCase() { ScreenFit::install(); }

    // A dialog taller or wider than the screen opens within its available
    // area, frame and all, its layout in the smaller size; one that fits keeps
    // its size; one that cannot shrink that far keeps its minimum size.
    void windowsOpenWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<int>("minimumHeight");
        const QRect a = available();
        QTest::newRow("fits") << QSize(300, 200) << 100;
        QTest::newRow("too tall") << QSize(300, a.height() + 100) << 100;
        QTest::newRow("too large") << QSize(a.width() * 2, a.height() * 2) << 100;
        QTest::newRow("minimum wins") << QSize(300, a.height() + 100) << a.height() + 50;
    }
    void windowsOpenWithinTheScreen()
    {
        QFETCH(QSize, asked);
        QFETCH(int, minimumHeight);
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *content = new QLabel("content", &dialog);
        content->setMinimumSize(100, minimumHeight);
        layout->addWidget(content);
        dialog.resize(asked);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect a = available();
        const QMargins inner = layout->contentsMargins();
        if (minimumHeight > a.height()) {
            QCOMPARE(dialog.height(), dialog.minimumSizeHint().height());
            QCOMPARE(dialog.width(), asked.width());
            return;
        }
        const bool fits = asked.width() < a.width() && asked.height() < a.height();
        QVERIFY(a.contains(dialog.frameGeometry()));
        if (fits)
            QCOMPARE(dialog.size(), asked);
        else
            QVERIFY(dialog.height() < asked.height() && dialog.height() > a.height() - 60);
        QCOMPARE(content->height(), dialog.height() - inner.top() - inner.bottom());
    }

    // A main window that does not fit the screen takes the whole available
    // area, giving the room it has to spare in one direction to its content;
    // a dialog only shrinks where it must; a main window that fits keeps its size.
    void mainWindowTakesTheScreenItDoesNotFit_data()
    {
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("shown"); // less the frame allowance; empty: the available area
        const QRect a = available();
        const QSize room = a.size().shrunkBy(ScreenFit::frameAllowance());
        QTest::newRow("main window, too tall") << true << QSize(a.width() / 2, a.height() + 100) << room;
        QTest::newRow("main window, too wide") << true << QSize(a.width() + 100, a.height() / 2) << room;
        QTest::newRow("main window that fits") << true << QSize(a.width() / 2, a.height() / 2)
                                               << QSize(a.width() / 2, a.height() / 2);
        QTest::newRow("dialog, too tall") << false << QSize(a.width() / 2, a.height() + 100)
                                          << QSize(a.width() / 2, room.height());
    }
    void mainWindowTakesTheScreenItDoesNotFit()
    {
        QFETCH(bool, mainWindow);
        QFETCH(QSize, asked);
        QFETCH(QSize, shown);
        std::unique_ptr<QWidget> window(mainWindow ? static_cast<QWidget *>(new QMainWindow) : new QDialog);
        auto *content = new QLabel("content");
        if (auto *main = qobject_cast<QMainWindow *>(window.get()))
            main->setCentralWidget(content);
        else
            (new QVBoxLayout(window.get()))->addWidget(content);
        window->resize(asked);
        ScreenFit::fitInto(window.get(), available());
        QCOMPARE(window->size(), shown);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->size(), shown); // fitted again when shown: kept
        QVERIFY(available().contains(window->frameGeometry()));
    }

    // A window placed partly off the screen is moved back inside when shown
    // again; the size is kept when it fits.
    void placedWindowMovesInside()
    {
        QMainWindow window;
        window.resize(200, 150);
        window.move(available().right() - 50, available().bottom() - 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.hide();
        window.show();
        QCOMPARE(window.size(), QSize(200, 150));
        QVERIFY(available().contains(window.frameGeometry()));
    }
};

DAQ_TEST_CLASS(TstScreenFit)
#include "tst_screenfit.moc"
