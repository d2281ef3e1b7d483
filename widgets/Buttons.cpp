// Buttons without a default role, which Enter presses only while they have the focus.
#include "widgets/Buttons.h"

#include <QKeyEvent>
#include <QPushButton>

namespace buttons {
namespace {

/// A button that is not the default leaves Enter to its window; this one answers it itself.
class EnterPresses : public QObject {
public:
    explicit EnterPresses(QPushButton* button) : QObject(button), m_button(button) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_button || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        m_button->click();
        return true;
    }

private:
    QPushButton* m_button;
};

}  // namespace

void EnterPressesOnlyWhenFocused(QPushButton* button) {
    button->setAutoDefault(false);
    button->setDefault(false);
    new EnterPresses(button);
}

}  // namespace buttons
