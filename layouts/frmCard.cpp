// The layout chooser: the layouts by name, a small preview of the selected one, OK starts it.
#include "layouts/frmCard.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "layouts/modLoad.h"
#include "widgets/Buttons.h"
#include "widgets/Caption.h"
#include "widgets/Placement.h"

namespace {

QPointer<frmCard> g_open;  // the one chooser, while it is open

/// The preview: one unit square of a 7 x 7 scale per cell, a marble drawn as a blue box on
/// white. It paints from the chooser's current layout every time, so uncovering redraws it.
class Preview : public QWidget {
public:
    explicit Preview(frmCard* card) : QWidget(card), m_card(card) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const modLoad::Table& table = modLoad::State();
        const int n = m_card->ShownMap();
        if (n < 1 || n > table.MapCount()) return;
        const board::Grid& cells = table.Maps[static_cast<size_t>(n - 1)].Cells;
        const int w = width();
        const int h = height();
        for (int x = 0; x < board::kSide; ++x)
            for (int y = 0; y < board::kSide; ++y)
                if (cells[x][y])
                    p.fillRect(QRect(QPoint(x * w / 7, y * h / 7),
                                     QPoint((x + 1) * w / 7 - 1, (y + 1) * h / 7 - 1)),
                               QColor(0, 0, 255));
    }

private:
    frmCard* m_card;
};

/// What a screen reader says of a layout besides its name.
QString Describe(const board::Grid& cells) {
    int marbles = 0;
    for (int i = 0; i < board::kCellCount; ++i)
        if (board::IsPlayable(i) && cells[board::Col(i)][board::Row(i)]) ++marbles;
    const bool centre = cells[board::Col(board::kCentre)][board::Row(board::kCentre)];
    return QStringLiteral("Фишек: %1, центр %2")
        .arg(marbles)
        .arg(centre ? QStringLiteral("занят") : QStringLiteral("пуст"));
}

/// A name the list cuts short shows whole as the item's tooltip, worked out only when the
/// pointer rests on it. A name is the player's text, never markup: escaped, and held in a
/// paragraph that keeps it on one line, so "<b>" shows its brackets instead of bold type.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const int shown = std::min(option.rect.width(), view->viewport()->width());
        if (sizeHint(option, index).width() > shown)
            QToolTip::showText(event->globalPos(),
                               QStringLiteral("<p style=\"white-space:pre\">%1</p>")
                                   .arg(index.data(Qt::DisplayRole).toString().toHtmlEscaped()),
                               view->viewport(), option.rect);
        else
            QToolTip::hideText();
        return true;
    }
};

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    // Neither button has a default or cancel role: Esc presses nothing, nor does Enter unless
    // it is on the button.
    buttons::EnterPressesOnlyWhenFocused(button);
    return button;
}

}  // namespace

frmCard::frmCard(std::function<void()> newGame)
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_newGame(std::move(newGame)) {
    setObjectName(QStringLiteral("frmCard"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window does not keep the run going by itself; the chooser may outlive the main
    // window, and the run ends only when it closes too.
    setAttribute(Qt::WA_QuitOnClose);
    setWindowTitle(QStringLiteral("Выбрать расстановку"));
    setFixedSize(239, 215);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(8, 8, 145, 199);
    // One line per name: the list then lays out in constant time however long it is.
    List1->setUniformItemSizes(true);
    List1->setItemDelegate(new NameDelegate(List1));
    List1->setAccessibleName(QStringLiteral("Расстановки"));

    Picture1 = new Preview(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(160, 8, 73, 73);
    Picture1->setAccessibleName(QStringLiteral("Образец расстановки"));

    Command2 = Button(this, "Command2", QStringLiteral("OK"), {160, 88, 73, 25});
    Command1 = Button(this, "Command1", QStringLiteral("Отмена"), {160, 120, 73, 25});

    connect(List1, &QListWidget::itemSelectionChanged, this, &frmCard::List1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmCard::Command2_Click);
    // Отмена is the close box: nothing else changes.
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    caption::AddWhereMissing(this);
}

frmCard* frmCard::Open(std::function<void()> newGame, const QWidget* owner) {
    if (g_open) {
        placement::ShowInFront(g_open);
        return g_open;
    }
    g_open = new frmCard(std::move(newGame));
    g_open->Load(owner);
    return g_open;
}

void frmCard::Load(const QWidget* owner) {
    placement::CentreOnScreen(this);
    placement::ShowOwned(this, owner);

    // Everything shown is rebuilt from the layouts table: the window keeps no state of its own.
    const modLoad::Table& table = modLoad::State();
    QStringList names;
    names.reserve(table.MapCount());
    for (const modLoad::MapRec& map : table.Maps) names << map.Name;
    List1->clear();
    List1->addItems(names);  // at once: a file may hold many thousands of layouts
    // Only a screen reader reads the descriptions: without one they cost nothing.
    if (QAccessible::isActive()) {
        const QSignalBlocker quiet(List1->model());
        for (int i = 0; i < List1->count(); ++i)
            List1->item(i)->setData(Qt::AccessibleDescriptionRole,
                                    Describe(table.Maps[static_cast<size_t>(i)].Cells));
    }
    List1->setCurrentRow(table.CurMap - 1);
    ShowMap(table.CurMap);
}

void frmCard::ShowMap(int n) {
    m_shown = n;
    Picture1->update();
}

int frmCard::SelectedPosition() const {
    // Single selection: the model's one selected row, without a scan of the list.
    const QModelIndexList selected = List1->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void frmCard::List1_Click() {
    const int p = SelectedPosition();
    if (p >= 0) ShowMap(p + 1);
}

void frmCard::Command2_Click() {
    const int p = SelectedPosition();
    if (p >= 0) modLoad::State().CurMap = p + 1;
    // Even with nothing selected a new game starts, of the layout that was current.
    if (m_newGame) m_newGame();
    close();
}
