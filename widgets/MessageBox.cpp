// The program's message boxes: plain text and OK, centred on their owner like every dialog.
#include "widgets/MessageBox.h"

#include <QShowEvent>

#include "widgets/Caption.h"
#include "widgets/Placement.h"

namespace message {
namespace {

class CentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        // The box takes its size only here, and Qt then places it as if a frameless owner had
        // a frame; centred again before the window system maps it.
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) placement::CentreOnOwner(this, parentWidget());
    }
};

}  // namespace

QMessageBox* Box(QMessageBox::Icon icon, const QString& title, const QString& text,
                 QWidget* owner) {
    auto* box = new CentredBox(icon, title, text, QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A fixed window: on Wayland it gets a caption with no maximise.
    caption::AddWhereMissing(box);
    return box;
}

}  // namespace message
