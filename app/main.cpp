// Program start: load the layouts, then show the main window; the run ends with the last window.
#include <QApplication>
#include <QMessageBox>

#include "app/BoardAccessible.h"
#include "app/Signals.h"
#include "app/frmHoplet.h"
#include "layouts/modLoad.h"
#include "media/modSound.h"
#include "widgets/Look.h"
#include "widgets/Placement.h"

namespace {

void ShowMessage(QMessageBox::Icon icon, const QString& text, QWidget* owner = nullptr) {
    // Names and paths come from files: never let them be read as markup.
    QMessageBox box(icon, QStringLiteral("Хоплет"), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Before any widget: a widget keeps its first accessible object.
    accessibility::InstallFactory();
    QGuiApplication::setDesktopFileName(QStringLiteral(HOPLET_APP_ID));
    look::ApplyDesignFont();
    // A shutdown, a logout or a closed terminal unloads the main window like "Выход".
    endSignals::CloseOnSignals();

    // Before any board shows: a layouts failure ends the run without touching the settings.
    const modLoad::LoadResult maps = modLoad::LoadMaps();
    if (maps.Status != modLoad::LoadStatus::Loaded) {
        ShowMessage(QMessageBox::Critical, modLoad::FailureMessage(maps));
        return 1;
    }

    // The run ends when the last of the main window, the chooser and the name window closes.
    auto* window = new frmHoplet();
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A Wayland compositor places the window itself; the centring is then only a wish.
    placement::CentreOnScreen(window);
    placement::ShowInFront(window);
    if (!maps.Rejected.empty())
        ShowMessage(QMessageBox::Warning, modLoad::WarningMessage(maps.Rejected), window);

    const int status = QApplication::exec();
    modSound::Shutdown();
    return status;
}
