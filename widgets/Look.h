// The look every window shares, set once for the whole application.
#pragma once

#include <QApplication>
#include <QFont>

namespace look {

/// The windows' places were laid out for an 8.25 pt interface font.
inline constexpr qreal kDesignPointSize = 8.25;

/// Every widget takes the design size of the platform's own font family; the menus keep the
/// platform's size, as menus do everywhere on the desktop.
inline void ApplyDesignFont() {
    const QFont platform = QApplication::font();
    QFont design = platform;
    design.setPointSizeF(kDesignPointSize);
    QApplication::setFont(design);
    QApplication::setFont(platform, "QMenuBar");
    QApplication::setFont(platform, "QMenu");
}

}  // namespace look
