// Build tool: renders the program's pictures from their SVG sources.
//
//   rendericons png SOURCE.svg OUT.png WIDTH HEIGHT
//       one PNG of exactly WIDTH x HEIGHT pixels;
//   rendericons ico SOURCE.svg OUT.ico SIZE...
//       a Windows icon file holding one square picture per SIZE (32-bit with
//       alpha; sizes of 256 and more are stored as PNG, as the format asks).
//
// Each size is rendered from the vector source, never scaled from another
// picture, so every size is sharp.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

QImage render(QSvgRenderer &svg, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// One icon entry: a BITMAPINFOHEADER, the colour rows bottom-up in BGRA, and
// the 1-bit AND mask (all zero: the alpha channel decides).
QByteArray bitmapEntry(const QImage &image)
{
    const int size = image.width();
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(size));
    put32(out, quint32(size * 2)); // colour and mask
    put16(out, 1);
    put16(out, 32);
    put32(out, 0); // no compression
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            const QRgb p = line[x];
            out.append(char(qBlue(p)));
            out.append(char(qGreen(p)));
            out.append(char(qRed(p)));
            out.append(char(qAlpha(p)));
        }
    }
    const int maskRow = ((size + 31) / 32) * 4;
    out.append(QByteArray(maskRow * size, '\0'));
    return out;
}

QByteArray pngEntry(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

int fail(const char *what, const char *arg)
{
    std::fprintf(stderr, "rendericons: %s %s\n", what, arg);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5)
        return fail("usage: rendericons png SOURCE OUT W H | ico SOURCE OUT SIZE...", "");
    const QByteArray mode = argv[1];
    QSvgRenderer svg(QString::fromLocal8Bit(argv[2]));
    if (!svg.isValid())
        return fail("cannot read", argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);

    if (mode == "png") {
        if (argc != 6)
            return fail("png wants WIDTH HEIGHT:", argv[2]);
        const int width = QByteArray(argv[4]).toInt(), height = QByteArray(argv[5]).toInt();
        if (width <= 0 || height <= 0)
            return fail("bad size for", argv[2]);
        if (!render(svg, width, height).save(out, "PNG"))
            return fail("cannot write", argv[3]);
        return 0;
    }
    if (mode == "ico") {
        std::vector<QByteArray> entries;
        std::vector<int> sizes;
        for (int i = 4; i < argc; ++i) {
            const int size = QByteArray(argv[i]).toInt();
            if (size <= 0 || size > 256)
                return fail("bad icon size", argv[i]);
            const QImage image = render(svg, size, size);
            entries.push_back(size >= 256 ? pngEntry(image) : bitmapEntry(image));
            sizes.push_back(size);
        }
        QByteArray file;
        put16(file, 0);
        put16(file, 1); // icon
        put16(file, quint16(entries.size()));
        quint32 offset = 6 + 16 * quint32(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            file.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
            file.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
            file.append(char(0)); // no palette
            file.append(char(0));
            put16(file, 1);  // planes
            put16(file, 32); // bits per pixel
            put32(file, quint32(entries[i].size()));
            put32(file, offset);
            offset += quint32(entries[i].size());
        }
        for (const QByteArray &entry : entries)
            file.append(entry);
        if (!writeFile(out, file))
            return fail("cannot write", argv[3]);
        return 0;
    }
    return fail("unknown mode", argv[1]);
}
