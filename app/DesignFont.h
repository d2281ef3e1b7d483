// The dialogs' places were laid out for an 8 pt interface font; they all use that size.
#pragma once

#include <QFont>
#include <QWidget>

namespace designFont {

inline constexpr qreal kPointSize = 8.25;

/// The widget's own font family at the size the places were laid out for.
inline void Apply(QWidget* widget) {
    QFont font = widget->font();
    font.setPointSizeF(kPointSize);
    widget->setFont(font);
}

}  // namespace designFont
