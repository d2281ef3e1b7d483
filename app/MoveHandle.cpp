// The move handle: the red arrow that moves its window while the left button drags it.
#include "app/MoveHandle.h"

#include <QMouseEvent>

MoveHandle::MoveHandle(QWidget* parent) : pictures::ImageWidget(pictures::Picture::Move, parent) {
    setCursor(Qt::SizeAllCursor);
}

void MoveHandle::mousePressEvent(QMouseEvent* event) {
    // Only the left button takes hold; the modifier keys are not looked at.
    if (event->button() == Qt::LeftButton) {
        DownX = event->position().x();
        DownY = event->position().y();
    }
    event->accept();
}

void MoveHandle::mouseMoveEvent(QMouseEvent* event) {
    // Global positions: the window moves under the pointer, so local ones would jitter.
    if (event->buttons() == Qt::LeftButton) {
        const QPointF topLeft =
            event->globalPosition() - QPointF(DownX, DownY) - QPointF(mapTo(window(), QPoint()));
        window()->move(topLeft.toPoint());
    }
    event->accept();
}

void MoveHandle::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
