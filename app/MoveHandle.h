// The move handle: the red arrow that moves its window while the left button drags it.
#pragma once

#include "app/Pictures.h"

class MoveHandle : public pictures::ImageWidget {
public:
    explicit MoveHandle(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// `DownX`, `DownY`: where in the handle the left button went down, the window state of
    /// that name; the window follows the global pointer so that this point stays under it.
    qreal DownX = 0;
    qreal DownY = 0;
    /// The compositor moves the window for this press (see platform::WindowsPlaceThemselves).
    bool m_systemMove = false;
};
