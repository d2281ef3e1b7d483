// How a fixed window's controls sit: each where the window was designed to hold it, and each
// caption fitting its control in the font the control really uses.
#pragma once

#include <QRect>
#include <initializer_list>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>

namespace testing {

/// A control's designed place: its object name, its rectangle in its parent, and the object
/// name of that parent (nothing: the window itself).
struct Place {
    const char* Name;
    QRect Rect;
    const char* Parent = nullptr;
};

/// One line per control that is missing, has another parent, or lies elsewhere than designed.
inline QStringList Misplaced(const QWidget* window, std::initializer_list<Place> places) {
    QStringList wrong;
    const auto text = [](const QRect& r) {
        return QStringLiteral("(%1, %2) %3 x %4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    };
    for (const Place& place : places) {
        const QString name = QLatin1String(place.Name);
        const auto* control = window->findChild<const QWidget*>(name);
        const QString parent = place.Parent ? QLatin1String(place.Parent) : window->objectName();
        if (!control)
            wrong << name + QStringLiteral(" is missing");
        else if (control->parentWidget()->objectName() != parent)
            wrong << name + QStringLiteral(" lies in %1, not %2")
                                .arg(control->parentWidget()->objectName(), parent);
        else if (control->geometry() != place.Rect)
            wrong << name + QStringLiteral(" sits at %1, not %2")
                                .arg(text(control->geometry()), text(place.Rect));
    }
    return wrong;
}

/// One line per shown control whose caption is cut off, naming the control and the sizes.
inline QStringList CaptionMisfits(const QWidget* window) {
    QStringList misfits;
    const auto report = [&misfits](const QWidget* w, QSize needed, QSize room) {
        if (needed.width() > room.width() || needed.height() > room.height())
            misfits << QStringLiteral("%1 needs %2x%3, has %4x%5")
                           .arg(w->objectName())
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(room.width())
                           .arg(room.height());
    };
    for (const QWidget* w : window->findChildren<const QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        const QFontMetrics fm = w->fontMetrics();
        const QStyle* style = w->style();
        if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
            const int indicator =
                style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
            report(radio, {indicator + fm.horizontalAdvance(radio->text()), fm.height()},
                   radio->size());
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.rect = button->rect();
            const QRect room =
                style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            report(button, {fm.horizontalAdvance(button->text()), fm.height()}, room.size());
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->text().isEmpty()) continue;
            const QRect room = label->contentsRect();
            if (label->wordWrap()) {
                // Qt's own word wrap as the measure: it breaks lines at spaces only, and a word
                // wider than the room stays whole and shows as too wide.
                const QRect wrapped = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                      Qt::TextWordWrap, label->text());
                report(label, wrapped.size(), room.size());
            } else {
                report(label, fm.boundingRect(QRect(), 0, label->text()).size(), room.size());
            }
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.rect = edit->rect();
            option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
            const QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
            // The line edit keeps a small margin of its own on either side of the text.
            report(edit, {fm.horizontalAdvance(edit->text()) + 4, fm.height()}, room.size());
        } else if (const auto* frame = qobject_cast<const QGroupBox*>(w)) {
            // The caption on the frame's top edge, with room for the corner either side.
            report(frame, {fm.horizontalAdvance(frame->title()) + 16, fm.height()}, frame->size());
        }
    }
    return misfits;
}

}  // namespace testing
