// The four pictures, drawn at build time from their SVG sources at one and two times their size,
// and the controls that show one.
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QWidget>

namespace pictures {

/// Every picture is 32 x 32 logical pixels.
inline constexpr int kSize = 32;

enum class Picture { Marble, Hole, Move, Exit };

/// The picture at 32 x 32 logical pixels for the given device pixel ratio, cached: as drawn from
/// its source where the program holds that size, else the nearest larger one scaled smoothly.
QPixmap Pixmap(Picture picture, qreal devicePixelRatio);

/// Draws a picture into a rectangle at the painter's own pixel density, so it stays sharp.
void Draw(QPainter& painter, const QRect& rect, Picture picture);

/// The marble as the window icon, at the sizes a window list or a task bar asks for.
QIcon MarbleIcon();

/// A 32 x 32 control that shows a picture at the screen's density; `Base` brings its behaviour.
template <typename Base>
class PictureControl : public Base {
public:
    PictureControl(Picture picture, QWidget* parent) : Base(parent), m_picture(picture) {
        this->setFixedSize(kSize, kSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Draw(painter, this->rect(), m_picture);
    }

private:
    Picture m_picture;
};

/// A picture and nothing more.
class ImageWidget : public PictureControl<QWidget> {
public:
    using PictureControl::PictureControl;
};

/// A picture that is a button: Qt supplies the press, the release inside and its accessibility.
/// It takes no keyboard focus, so a click on it leaves the focus where it was.
class PictureButton : public PictureControl<QAbstractButton> {
public:
    PictureButton(Picture picture, QWidget* parent) : PictureControl(picture, parent) {
        setFocusPolicy(Qt::NoFocus);
    }
};

}  // namespace pictures
