// The four pictures, drawn from their recorded vector paintings at the screen's pixel density.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>
#include <QRect>
#include <QRegion>

class QPainter;

namespace pictures {

enum class Picture { Marble, Hole, Move, Exit };

/// The picture at 32 x 32 logical pixels, rendered for the given device pixel ratio and cached.
QPixmap Pixmap(Picture picture, qreal devicePixelRatio);

/// Draws a picture into a rectangle at the painter's own pixel density, so it stays sharp.
void Draw(QPainter& painter, const QRect& rect, Picture picture);

/// The marble as the window icon, at the usual icon sizes.
QIcon MarbleIcon();

/// What lies behind the board: a background inside an ellipse and a ring on another.
struct Backdrop {
    QRegion Shape;    ///< the window's mask; outside it the backdrop is transparent
    QRectF RingRect;  ///< the ring's centre line
    qreal RingWidth;  ///< the ring's stroke, logical pixels
    QColor Background;
    QColor Ring;
};

/// Draws the backdrop's part within `dirty` at the painter's density, by hand: blitted pixels
/// in place of a fill and an antialiased stroke, which would start QPainter's worker threads.
void DrawBackdrop(QPainter& painter, const Backdrop& backdrop, const QRect& dirty);

}  // namespace pictures

#include <QAbstractButton>
#include <QWidget>

namespace pictures {

/// A 32 x 32 picture control; it draws its vector source at the screen's density.
class ImageWidget : public QWidget {
public:
    ImageWidget(Picture picture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture m_picture;
};

/// The application's style without the stock icons that nothing shows.
class NoStockIconsStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

/// A 32 x 32 picture that is a button: Qt supplies the press, the release inside and its
/// accessibility. It takes no keyboard focus, so a click on it leaves the focus where it was.
class PictureButton : public QAbstractButton {
public:
    PictureButton(Picture picture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture m_picture;
};

}  // namespace pictures
