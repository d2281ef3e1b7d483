// Renders the SVG pictures once per pixel density and keeps the results.
#include "app/Pictures.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "board/Board.h"

namespace pictures {
namespace {

QString SourceOf(Picture picture) {
    switch (picture) {
        case Picture::Marble:
            return QStringLiteral(":/marble.svg");
        case Picture::Hole:
            return QStringLiteral(":/hole.svg");
        case Picture::Move:
            return QStringLiteral(":/move.svg");
        case Picture::Exit:
            return QStringLiteral(":/exit.svg");
    }
    return {};
}

QImage Render(Picture picture, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(SourceOf(picture));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    return image;
}

// Images, not pixmaps: a cache that outlives the application must not hold window-system
// resources.
const QImage& Cached(Picture picture, qreal devicePixelRatio) {
    static QHash<QPair<int, int>, QImage> cache;
    const int pixels = qRound(board::kImageSize * devicePixelRatio);
    const auto key = qMakePair(static_cast<int>(picture), pixels);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QImage image = Render(picture, pixels);
        image.setDevicePixelRatio(devicePixelRatio);
        it = cache.insert(key, image);
    }
    return *it;
}

}  // namespace

QPixmap Pixmap(Picture picture, qreal devicePixelRatio) {
    return QPixmap::fromImage(Cached(picture, devicePixelRatio));
}

void Draw(QPainter& painter, const QRect& rect, Picture picture) {
    painter.drawImage(rect, Cached(picture, painter.device()->devicePixelRatioF()));
}

QIcon MarbleIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(Render(Picture::Marble, size)));
    return icon;
}

}  // namespace pictures

namespace pictures {

ImageWidget::ImageWidget(Picture picture, QWidget* parent) : QWidget(parent), m_picture(picture) {
    setFixedSize(board::kImageSize, board::kImageSize);
}

void ImageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Draw(painter, rect(), m_picture);
}

PictureButton::PictureButton(Picture picture, QWidget* parent)
    : QAbstractButton(parent), m_picture(picture) {
    setFixedSize(board::kImageSize, board::kImageSize);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Draw(painter, rect(), m_picture);
}

}  // namespace pictures
