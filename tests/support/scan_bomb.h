#pragma once
// A progressive JPEG whose last scan is repeated until it has `scans`: each
// costs a decoder a pass over the picture.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace plindor::test {

inline QByteArray scanBomb(int side, int scans) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    const qsizetype last = bytes.lastIndexOf("\xff\xda");
    const QByteArray scan = bytes.mid(last, bytes.size() - 2 - last);
    int have = int(bytes.count("\xff\xda"));
    QByteArray bomb = bytes.left(bytes.size() - 2);
    bomb.reserve(bomb.size() + scan.size() * (scans - have) + 2);
    for (; have < scans; ++have) bomb += scan;
    return bomb + "\xff\xd9";
}

}  // namespace plindor::test
