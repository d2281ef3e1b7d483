// Draws the recorded pictures once per pixel density and keeps the results.
#include "app/Pictures.h"

#include <QHash>
#include <QPainter>
#include <QPicture>
#include <QRegion>
#include <QResource>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/Board.h"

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

/// The picture as drawn at build time at `pixels` square, where the program holds it: at the
/// sizes every start shows, this spares the replay and the painting code it pages in.
bool ReadyDrawn(Picture picture, int pixels, QImage& image) {
    const QResource drawn(QStringLiteral(":/%1-%2.argb").arg(NameOf(picture)).arg(pixels));
    if (!drawn.isValid() || drawn.compressionAlgorithm() != QResource::NoCompression ||
        drawn.size() != image.sizeInBytes())
        return false;
    std::memcpy(image.bits(), drawn.data(), static_cast<std::size_t>(drawn.size()));
    return true;
}

/// QPainter hands a fill of more than about a hundred spans (runs of pixels of one coverage) to
/// a pool of worker threads. Painted in bands of a few rows, no fill of a picture comes near
/// that, so that drawing the pictures starts no thread: the bands are thinner for larger
/// pictures, whose edges run longer within a row.
int BandRows(int pixels) {
    return std::clamp(256 / std::max(pixels, 1), 1, 8);
}

QImage Render(Picture picture, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (ReadyDrawn(picture, pixels, image)) return image;
    image.fill(Qt::transparent);
    // The SVG renderer's painting, recorded at build time in the picture's own units.
    QPicture recorded;
    if (!recorded.load(QStringLiteral(":/%1.pic").arg(NameOf(picture)))) return image;
    const QRect box = recorded.boundingRect();
    const QTransform scale =
        QTransform::fromScale(qreal(pixels) / box.width(), qreal(pixels) / box.height())
            .translate(-box.left(), -box.top());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int rows = BandRows(pixels);
    for (int y = 0; y < pixels; y += rows) {
        // The band in device pixels, then the picture scaled into the image.
        painter.resetTransform();
        painter.setClipRect(0, y, pixels, rows);
        painter.setTransform(scale);
        painter.drawPicture(0, 0, recorded);
    }
    painter.end();
    return image;
}

/// Premultiplied `colour` at `coverage` laid over the premultiplied pixel `under`.
QRgb Over(QRgb colour, double coverage, QRgb under) {
    const auto channel = [coverage](int top, int bottom) {
        return static_cast<int>(std::lround(top * coverage + bottom * (1 - coverage)));
    };
    return qRgba(channel(qRed(colour), qRed(under)), channel(qGreen(colour), qGreen(under)),
                 channel(qBlue(colour), qBlue(under)), channel(qAlpha(colour), qAlpha(under)));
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

namespace {

/// One strip of the backdrop: device pixels `part` of the window at density `r`.
QImage BackdropStrip(const Backdrop& backdrop, qreal r, const QRect& part) {
    QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto row = [&image, &part](int y) {
        return reinterpret_cast<QRgb*>(image.scanLine(y - part.top())) - part.left();
    };
    // The background exactly where a window mask of the shape keeps pixels.
    const QRgb background = backdrop.Background.rgba();
    for (const QRect& rect : backdrop.Shape) {
        const QRect device(
            QPoint(qFloor(rect.left() * r), qFloor(rect.top() * r)),
            QPoint(qCeil((rect.right() + 1) * r) - 1, qCeil((rect.bottom() + 1) * r) - 1));
        const QRect span = device & part;
        for (int y = span.top(); y <= span.bottom(); ++y)
            std::fill(row(y) + span.left(), row(y) + span.right() + 1, background);
    }
    // The ring: the band between two ellipses half a stroke outside and inside the given one,
    // each pixel covered by the share of its 4 x 4 samples that fall in the band. Only the
    // pixels near the ring are looked at.
    const QRgb pen = backdrop.Ring.rgba();
    const double cx = backdrop.RingRect.center().x() * r, cy = backdrop.RingRect.center().y() * r;
    const double half = backdrop.RingWidth * r / 2;
    const double ao = backdrop.RingRect.width() * r / 2 + half;
    const double bo = backdrop.RingRect.height() * r / 2 + half;
    const double ai = ao - 2 * half, bi = bo - 2 * half;
    const auto inBand = [&](double x, double y) {
        const double ox = (x - cx) / ao, oy = (y - cy) / bo;
        const double ix = (x - cx) / ai, iy = (y - cy) / bi;
        return ox * ox + oy * oy <= 1 && ix * ix + iy * iy > 1;
    };
    constexpr int kSamples = 4;
    const int top = std::max(part.top(), qFloor(cy - bo));
    const int bottom = std::min(part.bottom(), qCeil(cy + bo));
    for (int y = top; y <= bottom; ++y) {
        // The row's nearest and farthest distance from the centre line bound its x ranges.
        const double near = std::max(0.0, std::max(y - cy, cy - (y + 1)));
        const double far = std::max(std::abs(y - cy), std::abs(y + 1 - cy));
        const double outer = near < bo ? ao * std::sqrt(1 - (near / bo) * (near / bo)) : 0;
        const double inner = far < bi ? ai * std::sqrt(1 - (far / bi) * (far / bi)) : 0;
        const int leftFrom = std::max(part.left(), qFloor(cx - outer) - 1);
        const int leftTo = qCeil(cx - inner) + 1;
        const int rightFrom = std::max(leftTo + 1, qFloor(cx + inner) - 1);
        const int rightTo = std::min(part.right(), qCeil(cx + outer) + 1);
        QRgb* line = row(y);
        for (int x = leftFrom; x <= rightTo; ++x) {
            if (x > leftTo && x < rightFrom) x = rightFrom;
            int covered = 0;
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i)
                    covered += inBand(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples);
            if (covered > 0) line[x] = Over(pen, covered / double(kSamples * kSamples), line[x]);
        }
    }
    return image;
}

}  // namespace

void DrawBackdrop(QPainter& painter, const Backdrop& backdrop, const QRect& dirty) {
    // Wholly inside the ring, as the cells of a move are: the background alone, one plain fill.
    const QPointF c = backdrop.RingRect.center();
    const qreal a = (backdrop.RingRect.width() - backdrop.RingWidth) / 2 - 1;
    const qreal b = (backdrop.RingRect.height() - backdrop.RingWidth) / 2 - 1;
    const auto inside = [&](QPointF p) {
        const qreal dx = (p.x() - c.x()) / a, dy = (p.y() - c.y()) / b;
        return dx * dx + dy * dy < 1;
    };
    const QRectF d(dirty);
    if (inside(d.topLeft()) && inside(d.topRight()) && inside(d.bottomLeft()) &&
        inside(d.bottomRight())) {
        painter.fillRect(dirty, backdrop.Background);
        return;
    }
    const qreal r = painter.device()->devicePixelRatioF();
    const QRect area(
        QPoint(qFloor(dirty.left() * r), qFloor(dirty.top() * r)),
        QPoint(qCeil((dirty.right() + 1) * r) - 1, qCeil((dirty.bottom() + 1) * r) - 1));
    // In strips: no image of the whole window is kept, or even made, for a full repaint.
    constexpr int kStripRows = 32;
    for (int top = area.top(); top <= area.bottom(); top += kStripRows) {
        const QRect part(area.left(), top, area.width(),
                         std::min(kStripRows, area.bottom() - top + 1));
        QImage strip = BackdropStrip(backdrop, r, part);
        strip.setDevicePixelRatio(r);
        painter.drawImage(QPointF(part.topLeft()) / r, strip);
    }
}

QIcon MarbleIcon() {
    QIcon icon;
    // The sizes a window list or a task bar asks a window for; larger views (a launcher, a
    // switcher on a dense screen) take the installed icon, which is vector. A 128 px marble, in
    // its thin bands, would cost four times the others together.
    for (int size : {16, 32, 48, 64})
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

QIcon NoStockIconsStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const {
    // The menu bar builds its overflow button, and asks for its icon, whether it is ever shown
    // or not; that icon is a file whose reading loads every image-format plugin. The bar is as
    // wide as its entries, so the button never shows.
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
        return {};
    return QProxyStyle::standardIcon(icon, option, widget);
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
