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
    /// Shows the name window for the best time `record` holds, owned by `owner` in the window
    /// system only. A second call while it is open shows the same window with the text typed so
    /// far, now for the newer time: one name stands for both records. OK hands the name to
    /// `record`, which stores it with that time as one pair, also when the owner has gone.
    static frmRecord* ShowRecord(std::shared_ptr<settings::Record> record,
                                 const QWidget* owner = nullptr);

    /// The time the confirmed name is stored with, as the record holds it.
    int32_t MinTime() const;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;

private:
    frmRecord();
    void Command1_Click();

    std::shared_ptr<settings::Record> m_record;
};
