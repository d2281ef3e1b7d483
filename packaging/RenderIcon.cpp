// Build-time tool: renders the marble picture to a PNG icon of a given size.
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>
#include <cstdio>

#include "packaging/DrawSvg.h"

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: RenderIcon SOURCE.svg SIZE OUT.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || size <= 0) return 1;
    const QImage icon = DrawSvg(renderer, size, QImage::Format_ARGB32);
    return icon.save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
