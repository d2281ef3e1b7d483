// The four pictures, drawn from their vector sources at the screen's pixel density.
#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRect;

namespace pictures {

enum class Picture { Marble, Hole, Move, Exit };

/// The picture at 32 x 32 logical pixels, rendered for the given device pixel ratio and cached.
QPixmap Pixmap(Picture picture, qreal devicePixelRatio);

/// Draws a picture into a rectangle at the painter's own pixel density, so it stays sharp.
void Draw(QPainter& painter, const QRect& rect, Picture picture);

/// The marble as the window icon, at the usual icon sizes.
QIcon MarbleIcon();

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
