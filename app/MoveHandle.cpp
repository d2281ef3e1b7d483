// The move handle: the red arrow that moves its window while the left button drags it.
#include "app/MoveHandle.h"

#include <QMouseEvent>
#include <QWindow>

#include "widgets/Platform.h"

MoveHandle::MoveHandle(QWidget* parent) : pictures::ImageWidget(pictures::Picture::Move, parent) {
    setCursor(Qt::SizeAllCursor);
}

void MoveHandle::mousePressEvent(QMouseEvent* event) {
    // Only the left button takes hold; the modifier keys are not looked at.
    if (event->button() == Qt::LeftButton) {
        DownX = event->position().x();
        DownY = event->position().y();
        // Where a window cannot place itself, the compositor moves it while the button is held.
        QWindow* handle = window()->windowHandle();
        m_systemMove = !platform::WindowsPlaceThemselves() && handle && handle->startSystemMove();
    }
    event->accept();
}

void MoveHandle::mouseMoveEvent(QMouseEvent* event) {
    // Global positions: the window moves under the pointer, so local ones would jitter.
    if (event->buttons() == Qt::LeftButton && !m_systemMove) {
        const QPointF topLeft =
            event->globalPosition() - QPointF(DownX, DownY) - QPointF(mapTo(window(), QPoint()));
        window()->move(topLeft.toPoint());
    }
    event->accept();
}

void MoveHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_systemMove = false;
    event->accept();
}
