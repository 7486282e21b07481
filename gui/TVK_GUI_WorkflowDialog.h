#pragma once

#include "TVK_Logic_FolderSettings.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Names, sessions and the backup: the name template with the name the next
// picture would get, shown as one types, and the reason a template or a
// session's name cannot be used; the session (today's date at a click) and
// whether it numbers its pictures from 1; a second destination folder.
// OK is open only while everything can be used, so a release never meets a
// template it cannot use.
class TVK_GUI_WorkflowDialog : public QDialog
{
    Q_OBJECT

public:
    // record: the folders, stem and number the example is made from.
    explicit TVK_GUI_WorkflowDialog(const TVK_Logic_FolderSettings::Record &record, QWidget *parent = nullptr);
    ~TVK_GUI_WorkflowDialog() override;

    TVK_Logic_FolderSettings::Workflow workflow() const;
    // Why the fields cannot be used as they are; empty when they can.
    QString problem() const { return m_problem; }
    QString example() const;

private Q_SLOTS:
    void update();
    void catchTodayClicked();
    void catchChooseBackupClicked();

private:
    TVK_Logic_FolderSettings::Record m_record;
    QLineEdit *m_template = nullptr;
    QLabel *m_example = nullptr;
    QLabel *m_problemLabel = nullptr;
    QLineEdit *m_session = nullptr;
    QCheckBox *m_sessionNumbering = nullptr;
    QLineEdit *m_backup = nullptr;
    QLabel *m_backupState = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QString m_problem;
};
