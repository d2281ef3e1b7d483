// Build-time tools: an SVG drawn at a pixel size, as the game and the icon theme keep it.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

inline QImage DrawSvg(QSvgRenderer& renderer, int size, QImage::Format format) {
    QImage image(size, size, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}
