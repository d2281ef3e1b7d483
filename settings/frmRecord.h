// The name window: asks the player who just set a best time for a name.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "settings/Record.h"

class QLabel;
class QLineEdit;
class QPushButton;

class frmRecord : public QWidget {
    Q_OBJECT

public:
    /// Shows the name window; a second call while it is open shows the same window with the
    /// text typed so far, since one name stands for both records. `store` receives "RecName"
    /// when a name is confirmed after `mainWindow` is gone, for the main window wrote its
    /// settings on the way out and would not write them again.
    static frmRecord* ShowRecord(std::shared_ptr<settings::SettingsStore> store,
                                 QPointer<QWidget> mainWindow);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    frmRecord();
    void Command1_Click();

    std::shared_ptr<settings::SettingsStore> m_store;
    QPointer<QWidget> m_mainWindow;
};
