// Generated inputs for the exchange-file reader: files written by the writer
// read back unchanged, and crafted or damaged files never crash it and are read
// as QSettings reads them wherever QSettings can read them safely (no "@" forms).
//
// DAQ_FUZZ_ITERATIONS sets the number of generated files (default 3000) and
// DAQ_FUZZ_SEED the generator's seed; a failing input is shown in the message,
// percent-encoded.

#include "testregistry.h"

#include "setup/exchangefile.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <random>

namespace {

int iterations()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("DAQ_FUZZ_ITERATIONS", &ok);
    return ok && n > 0 ? n : 3000;
}

quint32 seed()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("DAQ_FUZZ_SEED", &ok);
    return ok ? quint32(n) : 20261214u;
}

// Texts that stress the dialect: separators, quotes, escapes, blanks at the
// ends, control characters, "@" forms, non-ASCII and characters beyond the BMP.
const QStringList pieces{
    "1",  "-2.5", "3.9083e-03", "",   " ",  "\t", ",",  ";",  "=",  "\"", "\\", "\\x41", "[",  "]",
    "@",  "@@",   "@Invalid()", "@Variant(", "@String(", ")", "%", "%41", "\n", "\r", "\r\n", "#", "x",
    "0",  "通道", "℃",          "é",  QString(QChar(0)), QString(QChar(0x7f)), "a b", "😀", "f",
};

QString randomText(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> count(0, 4), piece(0, pieces.size() - 1);
    QString text;
    for (int n = count(rng); n > 0; --n)
        text += pieces.at(piece(rng));
    return text;
}

// The earlier reader, on QSettings, for files it reads safely.
ExchangeFile::ReadResult readWithQSettings(const QString &path, ExchangeFile::Lists &lists)
{
    lists = ExchangeFile::Lists(ExchangeFile::QuantityCount);
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    if (settings.status() != QSettings::NoError)
        return ExchangeFile::ReadResult::Unreadable;
    bool found = false;
    auto take = [&](const QString &key, QStringList &list) {
        const QString full = QStringLiteral("/Standardizer/") + key;
        if (settings.contains(full)) {
            found = true;
            list = settings.value(full).toStringList();
        }
    };
    for (int q = 0; q < ExchangeFile::QuantityCount; ++q) {
        take(ExchangeFile::keyName(q), lists[q]);
        if (lists.at(q).isEmpty() && !ExchangeFile::olderKeyName(q).isEmpty())
            take(ExchangeFile::olderKeyName(q), lists[q]);
    }
    return found ? ExchangeFile::ReadResult::Ok : ExchangeFile::ReadResult::NoKeys;
}

// Starting points for the mutations.
const QList<QByteArray> seeds{
    "[Standardizer]\nA_C0=1.5, 2.5\nB_C1=-0.25\nC_C2=3.9083e-03, 0\nD_C3=0\nR0_C4=100.0\nA4_C5=-.5\nB4_C6=1\n"
    "MX_B_M=1, 1\nMX_B_B=0.00, 0.01\n",
    "[General]\nkept=yes\n\n[Standardizer]\nB0=1,2\nB1=3\nB2=4,5,6\nB3=7\n",
    "\xEF\xBB\xBF[Standardizer]\r\nA_C0=\"a, b\", \"c\\\"d\" , e \\\r\n f\r\n; comment\r\nMX_B_B = \\x41\\102\\n\r\n",
    "[Other]\nA_C0=9\n[Standardizer]\nA_C0=1\n[Standardizer]\nA_C0=2 ; note\n%41_C0=3\n",
    "[Standardizer]\nA_C0=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\nB0=@@1, @Invalid()\nMX_B_M=@Invalid()\n",
};

const char specialRaw[] = " \t\n\r\"\\,;=[]@%Ux0719aAfF#\xE9\x80\xEF\xBB\xBF\0";
const QByteArray specialBytes(specialRaw, sizeof specialRaw - 1);

QByteArray mutate(QByteArray data, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> steps(1, 8), kind(0, 5), byte(0, 255), special(0, specialBytes.size() - 1);
    for (int n = steps(rng); n > 0; --n) {
        const int size = data.size();
        std::uniform_int_distribution<int> at(0, size);
        switch (kind(rng)) {
        case 0: // insert a byte the dialect cares about
            data.insert(at(rng), specialBytes.at(special(rng)));
            break;
        case 1: // insert any byte
            data.insert(at(rng), char(byte(rng)));
            break;
        case 2: // delete a run
            if (size > 0) {
                const int from = at(rng) % size;
                data.remove(from, std::uniform_int_distribution<int>(1, 8)(rng));
            }
            break;
        case 3: // replace a byte
            if (size > 0)
                data[at(rng) % size] = specialBytes.at(special(rng));
            break;
        case 4: { // copy a run elsewhere
            if (size > 0) {
                const int from = at(rng) % size;
                const QByteArray run = data.mid(from, std::uniform_int_distribution<int>(1, 40)(rng));
                data.insert(at(rng), run);
            }
            break;
        }
        default: // a line of another seed
            data.insert(at(rng), seeds.at(std::uniform_int_distribution<int>(0, seeds.size() - 1)(rng)).split('\n').value(1) + '\n');
            break;
        }
    }
    return data;
}

void save(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), qint64(data.size()));
}

QString shown(const QByteArray &data)
{
    return QString::fromLatin1(data.toPercentEncoding(" =[],;\"\\"));
}

} // namespace

class TstExchangeFileFuzz : public QObject
{
    Q_OBJECT

private slots:
    void writtenFilesReadBack()
    {
        std::mt19937 rng(seed());
        std::uniform_int_distribution<int> channels(0, 6);
        for (int round = 0; round < iterations() / 10; ++round) {
            ChannelConfigRecord c;
            for (QStringList *list : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6, &c.gainM,
                                      &c.offsetB})
                for (int n = channels(rng); n > 0; --n)
                    *list << randomText(rng);
            const QString path = QStringLiteral("round%1.ini").arg(round % 8);
            QFile::remove(path);
            QVERIFY(ExchangeFile::write(path, c));
            ExchangeFile::Lists lists;
            QCOMPARE(ExchangeFile::read(path, lists), ExchangeFile::ReadResult::Ok);
            ExchangeFile::Lists expected = ExchangeFile::listsOf(c);
            QCOMPARE(lists, expected);
            // Other programs read the file with QSettings: it reads the same.
            QCOMPARE(readWithQSettings(path, lists), ExchangeFile::ReadResult::Ok);
            QCOMPARE(lists, expected);
        }
    }

    void generatedFilesReadLikeQSettings()
    {
        std::mt19937 rng(seed() + 1);
        const QRegularExpression subSection(QStringLiteral("\\[\\s*Standardizer[\\\\/%]"));
        int compared = 0;
        for (int round = 0; round < iterations(); ++round) {
            const QByteArray data = round % 7 == 0 ? QByteArray::fromStdString(std::string(
                                                         std::uniform_int_distribution<int>(0, 64)(rng), 'x'))
                                                   : mutate(seeds.at(round % seeds.size()), rng);
            ExchangeFile::Lists ours;
            const ExchangeFile::ReadResult result = ExchangeFile::parse(data, ours);
            QCOMPARE(ours.size(), int(ExchangeFile::QuantityCount));
            if (data.contains('@'))
                continue; // QSettings would decode those forms: not a safe oracle
            // Nor where a section [Standardizer\x] sorts between [Standardizer]
            // and the key: QSettings then never looks into [Standardizer].
            if (subSection.match(QString::fromLatin1(data.constData(), data.size())).hasMatch())
                continue;
            // A new name each time: QSettings keeps files it has read in a cache.
            const QString path = QStringLiteral("oracle-%1.ini").arg(round);
            save(path, data);
            ExchangeFile::Lists theirs;
            const ExchangeFile::ReadResult expected = readWithQSettings(path, theirs);
            QFile::remove(path);
            QVERIFY2(result == expected && ours == theirs,
                     qPrintable(QStringLiteral("input %1: %2").arg(round).arg(shown(data))));
            ++compared;
        }
        QVERIFY(compared > iterations() / 4);
    }

    // Arbitrary bytes: nothing to compare, nothing may break.
    void randomBytesAreHarmless()
    {
        std::mt19937 rng(seed() + 2);
        std::uniform_int_distribution<int> length(0, 300), byte(0, 255);
        for (int round = 0; round < iterations(); ++round) {
            QByteArray data;
            for (int n = length(rng); n > 0; --n)
                data += char(byte(rng));
            ExchangeFile::Lists lists;
            ExchangeFile::parse(data, lists);
            QCOMPARE(lists.size(), int(ExchangeFile::QuantityCount));
        }
    }
};

DAQ_TEST_CLASS(TstExchangeFileFuzz)
#include "tst_exchangefilefuzz.moc"
