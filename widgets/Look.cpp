// The look every window shares: the style without the icons it would read from files.
#include "widgets/Look.h"

#include <utility>

namespace look {

NoIconFilesStyle::NoIconFilesStyle(std::function<QIcon()> messagePicture)
    : m_messagePicture(std::move(messagePicture)) {}

QIcon NoIconFilesStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                     const QWidget* widget) const {
    switch (icon) {
        case SP_MessageBoxInformation:
        case SP_MessageBoxWarning:
        case SP_MessageBoxCritical:
        case SP_MessageBoxQuestion:
            if (!m_picture) m_picture = m_messagePicture ? m_messagePicture() : QIcon();
            return *m_picture;
        case SP_ToolBarHorizontalExtensionButton:
        case SP_ToolBarVerticalExtensionButton:
            return {};
        default:
            return QProxyStyle::standardIcon(icon, option, widget);
    }
}

int NoIconFilesStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace look
