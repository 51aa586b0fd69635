#include "testregistry.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QSet>
#include <QTest>
#include <QVector>

namespace {

const QString kImages = QStringLiteral(":/KWD4100/Image/");

// Every picture the windows, dialogs and reports name, at the size they show it.
struct Picture {
    const char *name;
    QSize size;
    bool hiDpi; // a double-size "@2x" copy for high-density screens
};
const QList<Picture> &pictures()
{
    static const QList<Picture> list{
        {"SystemSet.png", {52, 52}, true},        {"ChannelConfig.png", {52, 52}, true},
        {"AcquisitionDevices.png", {52, 52}, true}, {"DataValidation.png", {52, 52}, true},
        {"Parameters.png", {52, 52}, true},       {"ValidationReport.png", {52, 52}, true},
        {"AuditLog.png", {52, 52}, true},         {"DownloadLog.png", {52, 52}, true},
        {"LogDelete.png", {52, 52}, true},        {"LogSet.png", {52, 52}, true},
        {"Help.png", {52, 52}, true},             {"Message.png", {52, 52}, true},
        {"AboutUs.png", {52, 52}, true},          {"Import.png", {60, 60}, true},
        {"Checkbox_checked.png", {16, 16}, true}, {"Checkbox_unchecked.png", {16, 16}, true},
        {"Open.png", {480, 270}, true},           {"Logo.png", {450, 171}, false},
    };
    return list;
}

// The picture's shape: for each pixel, whether it is darker than the
// picture's mean brightness on a white ground. Colour alone does not make two
// pictures different (the same sign in two colours has the same shape).
QVector<bool> shape(const QImage &image)
{
    QVector<int> grey;
    long long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int g = 255 - (255 - qGray(p)) * qAlpha(p) / 255;
            grey << g;
            sum += g;
        }
    const int mean = int(sum / grey.size());
    QVector<bool> dark;
    for (int g : grey)
        dark << (g < mean);
    return dark;
}

// The share of pixels (0 to 1) where two pictures of one size differ in shape.
double difference(const QImage &a, const QImage &b)
{
    const QVector<bool> sa = shape(a), sb = shape(b);
    int differ = 0;
    for (int i = 0; i < sa.size(); ++i)
        differ += sa.at(i) != sb.at(i);
    return double(differ) / sa.size();
}

} // namespace

class TstPictures : public QObject
{
    Q_OBJECT

private slots:
    void everyNamedPictureExistsAtItsSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("hiDpi");
        for (const Picture &p : pictures())
            QTest::newRow(p.name) << QString::fromLatin1(p.name) << p.size << p.hiDpi;
    }
    void everyNamedPictureExistsAtItsSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(bool, hiDpi);
        const QImage image(kImages + name);
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());
        const QImage twice(kImages + QString(name).replace(".png", "@2x.png"));
        QCOMPARE(!twice.isNull(), hiDpi);
        if (hiDpi)
            QCOMPARE(twice.size(), size * 2);
        // Drawn, not blank: more than one colour.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 3; ++y)
            for (int x = 0; x < image.width() && colours.size() < 3; ++x)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() >= 3);
    }

    // Each tool button can be told apart by its picture's shape: the same sign on
    // squares of different colours counts as alike (a share of 0).
    void toolButtonPicturesAreDistinct()
    {
        QList<QPair<QString, QImage>> icons;
        for (const Picture &p : pictures())
            if (p.size == QSize(52, 52))
                icons << qMakePair(QString::fromLatin1(p.name), QImage(kImages + p.name).convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(icons.size(), 13);
        for (int i = 0; i < icons.size(); ++i)
            for (int j = i + 1; j < icons.size(); ++j) {
                const double d = difference(icons.at(i).second, icons.at(j).second);
                QVERIFY2(d > 0.05, qPrintable(QString("%1 and %2 look alike (%3)").arg(icons.at(i).first, icons.at(j).first).arg(d)));
            }
    }

    // The window icon carries every size a desktop asks for, each drawn on its own.
    void windowIconHasEverySize()
    {
        QImageReader reader(kImages + "KWD4100.ico");
        QVERIFY(reader.canRead());
        QSet<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage image = reader.read();
            QCOMPARE(image.width(), image.height());
            QVERIFY(image.hasAlphaChannel());
            sizes.insert(image.width());
        }
        QCOMPARE(sizes, (QSet<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
        const QIcon icon(kImages + "KWD4100.ico");
        for (int s : {16, 32, 48})
            QVERIFY(icon.availableSizes().contains(QSize(s, s)));
    }

    void waitingAnimationPlays()
    {
        QMovie movie(kImages + "wait.gif");
        QVERIFY(movie.isValid());
        QVERIFY(movie.frameCount() > 1);
    }
};

DAQ_TEST_CLASS(TstPictures)
#include "tst_pictures.moc"
