// The main window: the circular board, its menu, the move handle, the exit picture and the two
// end announcements. It draws the rules core's state and turns input into calls on it.
#pragma once

#include <QAbstractButton>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/BoardAccessible.h"
#include "app/BoardScene.h"
#include "app/KeyboardPlay.h"
#include "board/Board.h"
#include "media/modSound.h"
#include "settings/Record.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;

class frmHoplet : public QWidget, public accessibility::BoardView, private KeyboardPlay::Window {
    Q_OBJECT

public:
    /// Where the window meets the world; empty members take the real thing.
    struct Services {
        modSound::WavePlayer PlayWave;
        std::function<int64_t()> Clock;  ///< monotonic milliseconds
        std::shared_ptr<settings::SettingsStore> Store;
    };

    /// The window's outer size: 7050 twips at 15 twips a pixel.
    static constexpr int kWindowSize = 470;
    /// The shape: the ellipse bounded by (20, 19) and (467, 467), window coordinates.
    static constexpr QRect kShapeRect{20, 19, 447, 448};
    /// Client pixels start below where a framed window's title and menu bars would end.
    static constexpr QPoint kClientOrigin{3, 40};
    /// The blue ring: client (19, -19), 444 x 443.
    static constexpr QRect kBorderClientRect{19, -19, 444, 443};

    /// The startup sequence from the layouts table, which the program has loaded already.
    explicit frmHoplet(Services services = {});
    ~frmHoplet() override;

    void NewGame();
    int CountMarbles() const { return m_board.CountMarbles(); }
    bool MovesExist() const { return m_board.MovesExist(); }
    void WON();
    void LOSE();

    /// The position, the history and the rules.
    const board::Board& Board() const override { return m_board; }
    /// The board as the player sees it.
    const BoardScene& Scene() const override { return m_scene; }
    int16_t KeyCursor() const override { return m_keys.Cursor(); }
    int16_t KeyPick() const override { return m_keys.Pick(); }
    /// Whether the keyboard cursor (and a keyboard pick) is drawn.
    bool KeyCursorShown() const { return m_keys.Active() && hasFocus(); }
    QRect CellArea(int i) const override { return CellRect(i); }
    /// The best time, as the record holds it.
    int32_t MinTime() const { return m_record->MinTime(); }
    /// The one owner of the best time and its holder's name.
    const std::shared_ptr<settings::Record>& BestRecord() const { return m_record; }
    bool Dragging() const { return m_dragging; }
    bool Announcing() const;
    /// A cell's image rectangle in window coordinates.
    static QRect CellRect(int i);
    static QRect ToWindow(const QRect& client) { return client.translated(kClientOrigin); }

    QMenuBar* menuBar = nullptr;
    QMenu* mnuGame = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuInstructions = nullptr;
    QAction* mnuNewGame = nullptr;
    QAction* mnuRedo = nullptr;
    QAction* mnuUndo = nullptr;
    QAction* mnuSelCrt = nullptr;
    QAction* mnuOpt = nullptr;
    QAction* mnuExit = nullptr;
    QLabel* lblMarblesLeft = nullptr;
    QLabel* lblWon = nullptr;
    QLabel* lblLOSE = nullptr;
    QWidget* imgMove = nullptr;
    QAbstractButton* imgExit = nullptr;
    QTimer* tmrWon = nullptr;
    QTimer* tmrLose = nullptr;

public Q_SLOTS:
    void tmrWon_Timer();
    void tmrLose_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class HitKind { Outside, Nobody, Marble, Hole, Background };
    struct Hit {
        HitKind Kind = HitKind::Outside;
        int16_t Cell = 0;
    };

    void BuildMenu();
    void BuildControls();
    /// Takes the keyboard focus back when `window`, opened from here, has closed and left it
    /// with no window of the program.
    void FocusBackAfter(QWidget* window);
    Hit HitTest(QPoint windowPos) const;
    /// What a drop on cell i would reach: its seen marble, else its hole, else the background.
    Hit CellHit(int16_t i) const;
    /// Whether this window itself is the top-level window at a screen point.
    bool OnTop(QPoint globalPos) const;
    void UndoMove() override;
    void RedoMove() override;
    void PlayCue(const QString& path);
    void BeginDrag(int16_t cell);
    /// Ends the pointer grab; the marble's fate is the caller's (a drop, or left hidden).
    void EndDrag();
    /// The lifted marble let go over `hit`: a hole takes the move attempt, a marble or the
    /// background puts it back, and where nobody handles the drop it stays lifted.
    board::Outcome Release(Hit hit);
    /// The cue, the repaint and the announcement that follow a drop.
    void AfterDrop(board::Outcome outcome) override;
    // What keyboard play asks of the window besides.
    bool BoardBusy() const override;
    std::optional<board::Outcome> DragBetween(int16_t source, int16_t target) override;
    void Say(const QString& text) override;
    void Announce(QLabel* label, QTimer* timer, const QString& cue);
    void EndAnnouncement(QLabel* label, QTimer* timer);
    /// The best-time check for the win being announced, timed up to `now`.
    void CheckRecord(int64_t now);
    /// Mirrors the core into the counter and the menu, and repaints what changed.
    void Sync();
    void RepaintChanges();
    void TrackMarbleAway();
    void OpenGameMenu();

    Services m_services;
    board::Board m_board;
    BoardScene m_scene{m_board};
    KeyboardPlay m_keys{*this, *this};
    int64_t m_startTime = 0;     ///< `StartTime`: when the game on the board began
    int64_t m_wonGameStart = 0;  ///< the start of the game being announced as won
    int64_t m_wonEnds = 0;       ///< when that announcement runs out
    /// Shared with the name window, which may outlive this window.
    std::shared_ptr<settings::Record> m_record;
    bool m_dragging = false;
    bool m_unloaded = false;
    accessibility::Notice* m_notice = nullptr;  ///< spoken feedback on keyboard moves
};
