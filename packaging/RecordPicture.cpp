// Build-time tool: records what the SVG renderer paints for one picture, so that the game can
// replay it at any pixel density without parsing SVG or loading the SVG library; and renders it
// at the sizes the game shows most, so that those need no replay at all.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QSvgRenderer>
#include <cstdio>

#include "packaging/DrawSvg.h"

int main(int argc, char* argv[]) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: RecordPicture SOURCE.svg OUT.pic [SIZE OUT.argb]...\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) return 1;
    // In the picture's own units: the player scales the view box to the pixels it wants.
    QPicture picture;
    picture.setBoundingRect(renderer.viewBox());
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, renderer.viewBoxF());
    painter.end();
    if (!picture.save(QString::fromLocal8Bit(argv[2]))) return 1;
    // The pixels as the game keeps them, premultiplied, row after row, in the byte order of the
    // machine that builds the game, which is the one it runs on.
    for (int i = 3; i + 1 < argc; i += 2) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0) return 2;
        const QImage image = DrawSvg(renderer, size, QImage::Format_ARGB32_Premultiplied);
        QFile out(QString::fromLocal8Bit(argv[i + 1]));
        const auto bytes = static_cast<qint64>(image.sizeInBytes());
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes)
            return 1;
    }
    return 0;
}
