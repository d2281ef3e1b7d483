// The accessible objects of the board window: the window with one more child, the board list
// with its 33 cells (objects without a widget of their own), and notifications.
#include "app/BoardAccessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QWindow>
#include <array>

namespace accessibility {

namespace {

constexpr int kPlayableCount = 33;
constexpr char kNotificationProperty[] = "hopletNotification";
constexpr char kNameProperty[] = "hopletAccessibleName";

constexpr std::array<int16_t, kPlayableCount> PlayableCells() {
    std::array<int16_t, kPlayableCount> cells{};
    int n = 0;
    for (int16_t i = 0; i < board::kCellCount; ++i)
        if (board::IsPlayable(i)) cells[n++] = i;
    return cells;
}
constexpr std::array<int16_t, kPlayableCount> kCells = PlayableCells();

int ListIndexOf(int cell) {
    for (int k = 0; k < kPlayableCount; ++k)
        if (kCells[k] == cell) return k;
    return -1;
}

class BoardAccessible;

/// One cell: a list item with no widget behind it.
class CellAccessible : public QAccessibleInterface {
public:
    CellAccessible(const BoardAccessible* owner, int16_t cell) : m_owner(owner), m_cell(cell) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

private:
    const BoardAccessible* m_owner;
    int16_t m_cell;
};

/// The board: a list, because a screen reader then reads one cell per step in any direction.
class BoardAccessible : public QAccessibleInterface {
public:
    BoardAccessible(QWidget* window, const BoardView* view) : m_window(window), m_view(view) {
        for (int k = 0; k < kPlayableCount; ++k) {
            auto* cell = new CellAccessible(this, kCells[k]);
            m_cellIds[k] = QAccessible::registerAccessibleInterface(cell);
            m_cells[k] = cell;
        }
    }
    ~BoardAccessible() override {
        for (QAccessible::Id id : m_cellIds) QAccessible::deleteAccessibleInterface(id);
    }

    QWidget* Window() const { return m_window; }
    const BoardView& View() const { return *m_view; }
    bool HasFocus() const { return m_window && m_window->hasFocus(); }
    CellAccessible* Cell(int cell) const {
        const int k = ListIndexOf(cell);
        return k < 0 ? nullptr : m_cells[k];
    }
    QRect ScreenRect(int cell) const {
        const QRect r = m_view->CellArea(cell);
        return QRect(m_window->mapToGlobal(r.topLeft()), r.size());
    }

    bool isValid() const override { return !m_window.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_window ? m_window->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override {
        return HasFocus() ? Cell(m_view->KeyCursor()) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int k = 0; k < kPlayableCount; ++k)
            if (ScreenRect(kCells[k]).contains(x, y)) return m_cells[k];
        return nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_window.data());
    }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < kPlayableCount ? m_cells[index] : nullptr;
    }
    int childCount() const override { return kPlayableCount; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int k = 0; k < kPlayableCount; ++k)
            if (m_cells[k] == child) return k;
        return -1;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QStringLiteral("Доска");
        if (t == QAccessible::Description)
            return QStringLiteral(
                "Стрелки ведут курсор, пробел или Enter берёт фишку и ставит её, Esc "
                "возвращает взятую фишку, Ctrl+Z отменяет ход, Ctrl+Y повторяет");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QRect all;
        for (int16_t cell : kCells) all |= ScreenRect(cell);
        return all;
    }
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = true;
        s.focused = HasFocus();
        s.invisible = !m_window || !m_window->isVisible();
        return s;
    }

private:
    QPointer<QWidget> m_window;
    const BoardView* m_view;
    std::array<CellAccessible*, kPlayableCount> m_cells{};
    std::array<QAccessible::Id, kPlayableCount> m_cellIds{};
};

bool CellAccessible::isValid() const {
    return m_owner->isValid();
}
QWindow* CellAccessible::window() const {
    return m_owner->window();
}
QAccessibleInterface* CellAccessible::parent() const {
    return const_cast<BoardAccessible*>(m_owner);
}
QString CellAccessible::text(QAccessible::Text t) const {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return CellName(m_owner->View().Scene(), m_cell);
    if (t == QAccessible::Description && m_owner->View().KeyPick() == m_cell)
        return QStringLiteral("взята");
    return {};
}
QRect CellAccessible::rect() const {
    return isValid() ? m_owner->ScreenRect(m_cell) : QRect();
}
QAccessible::State CellAccessible::state() const {
    QAccessible::State s;
    if (!isValid()) return s;
    s.focusable = true;
    s.selectable = true;
    const bool current = m_owner->View().KeyCursor() == m_cell;
    s.selected = current;
    s.focused = current && m_owner->HasFocus();
    s.invisible = !m_owner->Window()->isVisible();
    return s;
}

/// The board window: its widgets, with the board in front of them.
class WindowAccessible : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* window, const BoardView* view)
        : QAccessibleWidget(window, QAccessible::Window), m_view(view) {}
    ~WindowAccessible() override {
        if (m_boardId) QAccessible::deleteAccessibleInterface(m_boardId);
    }

    BoardAccessible* Board() const {
        if (!m_board) {
            m_board = new BoardAccessible(widget(), m_view);
            m_boardId = QAccessible::registerAccessibleInterface(m_board);
        }
        return m_board;
    }

    int childCount() const override { return QAccessibleWidget::childCount() + 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return Board();
        return QAccessibleWidget::child(index - 1);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child && child == m_board) return 0;
        const int i = QAccessibleWidget::indexOfChild(child);
        return i < 0 ? -1 : i + 1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The counter and the announcements lie over cells: widgets first.
        for (int i = 1; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->isValid() && !c->state().invisible && c->rect().contains(x, y)) return c;
        }
        return Board()->rect().contains(x, y) ? Board() : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        if (widget()->hasFocus()) return Board()->focusChild();
        return QAccessibleWidget::focusChild();
    }

private:
    const BoardView* m_view;
    mutable BoardAccessible* m_board = nullptr;
    mutable QAccessible::Id m_boardId = 0;
};

/// A widget whose showing a screen reader speaks.
class NotificationAccessible : public QAccessibleWidget {
public:
    explicit NotificationAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (auto* label = qobject_cast<QLabel*>(widget())) return label->text();
        return QAccessibleWidget::text(t);
    }
};

/// A widget named by SetName: a label reads its text into the name, a button can be pressed.
class NamedAccessible : public QAccessibleWidget {
public:
    NamedAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        QString name = widget()->property(kNameProperty).toString();
        if (auto* label = qobject_cast<QLabel*>(widget())) return name.arg(label->text());
        return name;
    }
    QStringList actionNames() const override {
        if (role() == QAccessible::Button) return {pressAction()};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
                button->click();
                return;
            }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (widget->property(kNameProperty).isValid()) {
        const QAccessible::Role role = qobject_cast<QAbstractButton*>(widget) ? QAccessible::Button
                                       : qobject_cast<QLabel*>(widget) ? QAccessible::StaticText
                                                                       : QAccessible::Client;
        return new NamedAccessible(widget, role);
    }
    if (widget->property(kNotificationProperty).toBool()) return new NotificationAccessible(widget);
    if (const auto* view = dynamic_cast<const BoardView*>(widget))
        return new WindowAccessible(widget, view);
    return nullptr;
}

/// The board object of a window, or none while no screen reader has asked for one.
BoardAccessible* BoardOf(QWidget* window) {
    if (!QAccessible::isActive() || !window) return nullptr;
    auto* iface = dynamic_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(window));
    return iface ? iface->Board() : nullptr;
}

}  // namespace

void InstallFactory() {
    QAccessible::installFactory(Factory);
}

QString CellName(const BoardScene& scene, int i) {
    const QChar column(u'a' + board::Col(i));
    return QStringLiteral("%1%2: %3")
        .arg(column)
        .arg(board::Row(i) + 1)
        .arg(scene.Marble(i) ? QStringLiteral("фишка") : QStringLiteral("пусто"));
}

int CellAtListIndex(int index) {
    return index >= 0 && index < kPlayableCount ? kCells[index] : 0;
}

void CursorMoved(QWidget* window) {
    BoardAccessible* b = BoardOf(window);
    if (!b || !b->HasFocus()) return;
    if (CellAccessible* cell = b->Cell(b->View().KeyCursor())) {
        QAccessibleEvent event(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void CellsChanged(QWidget* window, const std::bitset<board::kCellCount>& cells) {
    BoardAccessible* b = BoardOf(window);
    if (!b) return;
    for (int16_t i : kCells) {
        if (!cells.test(i)) continue;
        QAccessibleEvent event(b->Cell(i), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString MarblesLeftName() {
    return QStringLiteral("Осталось фишек: %1");
}

QString MarblesLeftText(int n) {
    return MarblesLeftName().arg(n);
}

void SetName(QWidget* widget, const QString& name) {
    widget->setProperty(kNameProperty, name);
}

void MarkNotification(QWidget* widget) {
    widget->setProperty(kNotificationProperty, true);
    // A screen reader running since start-up may already hold the widget's first object, made
    // before the mark: make it anew.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

Notice::Notice(QWidget* parent) : QWidget(parent) {
    MarkNotification(this);
    // Nothing to see or click: it exists to be shown.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
}

void Notice::Say(const QString& text) {
    if (!QAccessible::isActive()) return;
    hide();
    setAccessibleName(text);
    show();
}

}  // namespace accessibility
