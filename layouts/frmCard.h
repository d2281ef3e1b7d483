// The layout chooser: the layouts by name, a small preview of the selected one, OK starts it.
#pragma once

#include <QWidget>
#include <functional>

class QListWidget;
class QPushButton;

class frmCard : public QWidget {
    Q_OBJECT

public:
    /// One chooser at a time: opens it, or raises the one already open unchanged. `newGame` is
    /// called on OK; the caller makes it harmless once the main window is gone. The chooser
    /// belongs to `owner` in the window system only (see placement::ShowOwned).
    static frmCard* Open(std::function<void()> newGame, const QWidget* owner = nullptr);

    /// Draws layout n (1-based) in the preview; an n outside the table draws it empty.
    void ShowMap(int n);
    /// The layout the preview shows, 1-based.
    int ShownMap() const { return m_shown; }

    QListWidget* List1 = nullptr;
    QWidget* Picture1 = nullptr;
    QPushButton* Command2 = nullptr;  ///< "OK"
    QPushButton* Command1 = nullptr;  ///< "Отмена"

private:
    explicit frmCard(std::function<void()> newGame);
    void Load(const QWidget* owner);
    /// The first selected list position, or -1.
    int SelectedPosition() const;
    void List1_Click();
    void Command2_Click();

    std::function<void()> m_newGame;
    int m_shown = 0;
};
