// Reads the pictures from the program's resources once per pixel density and keeps them.
#include "app/Pictures.h"

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <span>

namespace pictures {
namespace {

QString NameOf(Picture picture) {
    switch (picture) {
        case Picture::Marble:
            return QStringLiteral("marble");
        case Picture::Hole:
            return QStringLiteral("hole");
        case Picture::Move:
            return QStringLiteral("move");
        case Picture::Exit:
            return QStringLiteral("exit");
    }
    return {};
}

/// The pixel sizes drawn at build time, smallest first: one and two times the board's size, and
/// for the marble also the window icon's.
std::span<const int> DrawnSizes(Picture picture) {
    static constexpr int kMarble[] = {16, 32, 48, 64};
    static constexpr int kOthers[] = {32, 64};
    if (picture == Picture::Marble) return kMarble;
    return kOthers;
}

/// The drawn picture of `pixels` square. Named as PNG, without guessing: a guess would load
/// every image-format plugin, and with them the SVG library.
QImage ReadDrawn(Picture picture, int pixels) {
    QImageReader reader(QStringLiteral(":/pictures/%1-%2.png").arg(NameOf(picture)).arg(pixels),
                        "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

/// The picture at `pixels` square: drawn at that size where there is one; else the nearest
/// larger drawing made smaller (a smooth reduction keeps the edges crisp), or past the largest
/// the largest enlarged.
QImage Render(Picture picture, int pixels) {
    int source = 0;
    for (const int size : DrawnSizes(picture)) {
        source = size;
        if (size >= pixels) break;
    }
    QImage drawn = ReadDrawn(picture, source);
    if (source == pixels || drawn.isNull()) return drawn;
    return drawn.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Images, not pixmaps: a cache that outlives the application must not hold window-system
// resources.
const QImage& Cached(Picture picture, qreal devicePixelRatio) {
    static QHash<QPair<int, int>, QImage> cache;
    const int pixels = qRound(kSize * devicePixelRatio);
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
    // The sizes a window list or a task bar asks a window for; larger views (a launcher, a
    // switcher on a dense screen) take the installed icon, which is vector.
    for (const int size : DrawnSizes(Picture::Marble))
        icon.addPixmap(QPixmap::fromImage(ReadDrawn(Picture::Marble, size)));
    return icon;
}

}  // namespace pictures
