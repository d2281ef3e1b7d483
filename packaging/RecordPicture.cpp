// Build-time tool: records what the SVG renderer paints for one picture, so that the game can
// replay it at any pixel density without parsing SVG or loading the SVG library.
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: RecordPicture SOURCE.svg OUT.pic\n");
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
    return picture.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
