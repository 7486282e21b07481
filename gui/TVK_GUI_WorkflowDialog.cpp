#include "TVK_GUI_WorkflowDialog.h"

#include "TVK_Logic_NameTemplate.h"

#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TVK_GUI_WorkflowDialog::TVK_GUI_WorkflowDialog(const TVK_Logic_FolderSettings::Record &record, QWidget *parent)
    : QDialog(parent)
    , m_record(record)
{
    setObjectName(QStringLiteral("WorkflowDialog"));
    setWindowTitle(tr("Names, Sessions and Backup"));
    const TVK_Logic_FolderSettings::Workflow &flow = record.workflow;

    m_template = new QLineEdit(flow.nameTemplate.isEmpty() ? TVK_Logic_NameTemplate::kDefault : flow.nameTemplate);
    m_template->setObjectName(QStringLiteral("ledNameTemplate"));
    m_template->setToolTip(tr("Text and tokens: {stem} {number} {number:6} {date} {date:yyyyMMdd} {time} "
                              "{time:HHmmss} {camera} {serial} {session} {original} {ext} {exposure} "
                              "{aperture} {iso}. The type's extension is always added."));
    m_example = new QLabel;
    m_example->setObjectName(QStringLiteral("lblExample"));
    m_example->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problemLabel = new QLabel;
    m_problemLabel->setObjectName(QStringLiteral("lblProblem"));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setStyleSheet(QStringLiteral("color: #e05050;"));

    m_session = new QLineEdit(flow.session);
    m_session->setObjectName(QStringLiteral("ledSession"));
    m_session->setPlaceholderText(tr("none: pictures go straight into the folders"));
    auto *today = new QPushButton(tr("Today"));
    today->setObjectName(QStringLiteral("btnToday"));
    auto *sessionRow = new QHBoxLayout;
    sessionRow->addWidget(m_session, 1);
    sessionRow->addWidget(today);
    m_sessionNumbering = new QCheckBox(tr("Number each session's pictures from 1"));
    m_sessionNumbering->setObjectName(QStringLiteral("chkSessionNumbering"));
    m_sessionNumbering->setChecked(flow.sessionNumbering);

    m_backup = new QLineEdit(QDir::toNativeSeparators(flow.backupFolder));
    m_backup->setObjectName(QStringLiteral("ledBackupFolder"));
    m_backup->setPlaceholderText(tr("none"));
    auto *choose = new QPushButton(tr("Choose..."));
    choose->setObjectName(QStringLiteral("btnChooseBackup"));
    auto *backupRow = new QHBoxLayout;
    backupRow->addWidget(m_backup, 1);
    backupRow->addWidget(choose);
    m_backupState = new QLabel;
    m_backupState->setObjectName(QStringLiteral("lblBackupState"));
    m_backupState->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(tr("File name:"), m_template);
    form->addRow(tr("Next picture:"), m_example);
    form->addRow(QString(), m_problemLabel);
    form->addRow(tr("Session:"), sessionRow);
    form->addRow(QString(), m_sessionNumbering);
    form->addRow(tr("Backup folder:"), backupRow);
    form->addRow(QString(), m_backupState);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);

    connect(m_template, &QLineEdit::textChanged, this, &TVK_GUI_WorkflowDialog::update);
    connect(m_session, &QLineEdit::textChanged, this, &TVK_GUI_WorkflowDialog::update);
    connect(m_sessionNumbering, &QCheckBox::toggled, this, &TVK_GUI_WorkflowDialog::update);
    connect(m_backup, &QLineEdit::textChanged, this, &TVK_GUI_WorkflowDialog::update);
    connect(today, &QPushButton::clicked, this, &TVK_GUI_WorkflowDialog::catchTodayClicked);
    connect(choose, &QPushButton::clicked, this, &TVK_GUI_WorkflowDialog::catchChooseBackupClicked);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    update();
}

TVK_GUI_WorkflowDialog::~TVK_GUI_WorkflowDialog() = default;

TVK_Logic_FolderSettings::Workflow TVK_GUI_WorkflowDialog::workflow() const
{
    TVK_Logic_FolderSettings::Workflow flow;
    // The default spelt out is stored as none: the file stays as an older
    // build wrote it.
    const QString text = m_template->text();
    flow.nameTemplate = text == TVK_Logic_NameTemplate::kDefault ? QString() : text;
    flow.session = m_session->text();
    flow.sessionNumbering = m_sessionNumbering->isChecked();
    flow.backupFolder = QDir::fromNativeSeparators(m_backup->text().trimmed());
    return flow;
}

QString TVK_GUI_WorkflowDialog::example() const
{
    return m_example->text();
}

void TVK_GUI_WorkflowDialog::update()
{
    const TVK_Logic_NameTemplate name(m_template->text());
    const QString sessionFault = TVK_Logic_FolderSettings::sessionFault(m_session->text());
    const QString backup = QDir::fromNativeSeparators(m_backup->text().trimmed());
    m_problem.clear();
    if (!name.isValid())
        m_problem = name.error();
    else if (!sessionFault.isEmpty())
        m_problem = sessionFault;
    else if (!backup.isEmpty() && !QDir::isAbsolutePath(backup))
        m_problem = tr("The backup folder must be a whole path, such as /media/backup.");
    else if (!backup.isEmpty() && QDir::cleanPath(backup) == QDir::cleanPath(QDir::fromNativeSeparators(m_record.dngPictureFolder)))
        m_problem = tr("The backup folder must not be the DNG folder itself.");
    else if (!backup.isEmpty() && QDir::cleanPath(backup) == QDir::cleanPath(QDir::fromNativeSeparators(m_record.jpgPictureFolder)))
        m_problem = tr("The backup folder must not be the JPG folder itself.");
    m_problemLabel->setText(m_problem);
    m_problemLabel->setVisible(!m_problem.isEmpty());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_problem.isEmpty());

    if (backup.isEmpty())
        m_backupState->setText(tr("Each picture is saved once."));
    else if (QDir(backup).exists())
        m_backupState->setText(tr("Each picture is saved in both places and compared before it counts as saved."));
    else
        m_backupState->setText(tr("The folder is not there now; pictures are saved in the download folders and "
                                  "listed as missing from the backup until it is."));

    if (!m_problem.isEmpty()) {
        m_example->setText(QString());
        return;
    }
    // The settings' own rebuild makes the example, so it shows exactly the
    // name a release will give.
    TVK_Logic_FolderSettings folders;
    folders.load(m_record);
    // With the number a new session would start at.
    folders.setWorkflow(workflow());
    m_example->setText(QDir::toNativeSeparators(folders.pictureExampleFileName()));
}

void TVK_GUI_WorkflowDialog::catchTodayClicked()
{
    m_session->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

void TVK_GUI_WorkflowDialog::catchChooseBackupClicked()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Backup folder"), m_backup->text());
    if (!folder.isEmpty())
        m_backup->setText(QDir::toNativeSeparators(folder));
}
