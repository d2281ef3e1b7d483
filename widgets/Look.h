// The look every window shares, set once for the whole application.
#pragma once

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QProxyStyle>
#include <functional>
#include <optional>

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

/// The platform's style, less every icon it would read from a file: reading one loads every
/// image-format plugin, and Qt Svg and libjpeg with them, six libraries for one small picture. A
/// message box shows the game's own picture in place of the style's information, warning or
/// critical sign; a dialog's buttons (OK) carry no icon, as the game's other buttons; the menu
/// bar's overflow button, built and given its icon whether it shows or not, gets none (the game's
/// menu bar is as wide as its entries, so it never shows).
class NoIconFilesStyle : public QProxyStyle {
public:
    /// `messagePicture` is asked for at the first message box, not before: the start draws
    /// nothing it does not show.
    explicit NoIconFilesStyle(std::function<QIcon()> messagePicture);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    std::function<QIcon()> m_messagePicture;
    mutable std::optional<QIcon> m_picture;
};

}  // namespace look
