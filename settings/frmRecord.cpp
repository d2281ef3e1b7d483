// The name window: asks the player who just set a best time for a name.
#include "settings/frmRecord.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "widgets/Buttons.h"
#include "widgets/Caption.h"
#include "widgets/Placement.h"

namespace {
QPointer<frmRecord> g_open;  // the one name window, while it is open
}

frmRecord::frmRecord()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmRecord"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The name window may outlive the main window; the run ends only when it closes too.
    setAttribute(Qt::WA_QuitOnClose);
    setWindowTitle(QStringLiteral("Рекорд !!!"));
    setFixedSize(305, 57);

    Label1 = new QLabel(QStringLiteral("Введите ваше имя:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 209, 17);

    Text1 = new QLineEdit(settings::DefaultRecName(), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(8, 32, 209, 19);
    // The label names the text box for a screen reader.
    Label1->setBuddy(Text1);
    // No limit of our own on the name.
    Text1->setMaxLength(std::numeric_limits<int>::max());

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(224, 8, 73, 41);
    // No default role: Enter in the text box does not confirm the name.
    buttons::EnterPressesOnlyWhenFocused(Command1);
    connect(Command1, &QPushButton::clicked, this, &frmRecord::Command1_Click);

    // Typing replaces the suggested name at once.
    Text1->selectAll();
    Text1->setFocus();
    caption::AddWhereMissing(this);
}

frmRecord* frmRecord::ShowRecord(std::shared_ptr<settings::Record> record, const QWidget* owner) {
    if (!g_open) {
        g_open = new frmRecord();
        placement::CentreOnScreen(g_open);
    }
    g_open->m_record = std::move(record);
    // Above the main window while both are open, and no task-bar entry of its own.
    placement::ShowOwned(g_open, owner);
    return g_open;
}

int32_t frmRecord::MinTime() const {
    return m_record ? m_record->MinTime() : settings::kDefaultMinTime;
}

void frmRecord::Command1_Click() {
    // Stored at once with its time: a run that ends without unloading (a lost display) keeps
    // it, and a better time another copy stored meanwhile stands.
    if (m_record) m_record->NameConfirmed(Text1->text());
    close();
}
