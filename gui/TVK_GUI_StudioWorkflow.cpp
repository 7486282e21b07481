#include "TVK_GUI_StudioWorkflow.h"

#include "TVK_Debug_Log.h"
#include "TVK_GUI_WorkflowDialog.h"
#include "TVK_Logic_Controller.h"
#include "TVK_Logic_SessionCatalog.h"

#include <QAction>
#include <QActionGroup>
#include <QDate>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>

TVK_GUI_StudioWorkflow::TVK_GUI_StudioWorkflow(TVK_Logic_Controller *controller, Folders folders,
                                               std::function<void()> save, Window window, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_folders(std::move(folders))
    , m_save(std::move(save))
    , m_window(std::move(window))
{
    if (m_controller != nullptr)
        connect(m_controller, &TVK_Logic_Controller::signalDestinationState, this,
                &TVK_GUI_StudioWorkflow::catchDestinationState);
}

TVK_GUI_StudioWorkflow::~TVK_GUI_StudioWorkflow() = default;

void TVK_GUI_StudioWorkflow::addMenus(QMenu *file, QMenu *options)
{
    QMenu *sessions = new QMenu(tr("Sessions"), file);
    sessions->setObjectName(QStringLiteral("menuSessions"));
    // Built when opened: the counts change with every picture.
    connect(sessions, &QMenu::aboutToShow, this, [this, sessions]() { fillSessionMenu(sessions); });
    file->insertMenu(file->actions().value(0), sessions);
    QAction *dialog = new QAction(tr("Names, Sessions and Backup..."), options);
    dialog->setObjectName(QStringLiteral("actionWorkflow"));
    connect(dialog, &QAction::triggered, this, &TVK_GUI_StudioWorkflow::openDialog);
    options->addAction(dialog);
}

void TVK_GUI_StudioWorkflow::fillSessionMenu(QMenu *menu)
{
    menu->clear();
    TVK_Logic_FolderSettings *folders = m_folders();
    if (folders == nullptr) {
        menu->addAction(tr("No camera"))->setEnabled(false);
        return;
    }
    const TVK_Logic_FolderSettings::Workflow flow = folders->workflow();
    auto *group = new QActionGroup(menu);
    const auto add = [&](const QString &text, const QString &session) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(session == flow.session);
        action->setData(session);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, session]() {
            TVK_Logic_FolderSettings *current = m_folders();
            if (current == nullptr)
                return;
            TVK_Logic_FolderSettings::Workflow next = current->workflow();
            next.session = session;
            apply(next);
        });
    };
    add(tr("No session"), QString());
    const QVector<TVK_Logic_SessionCatalog::Session> list = TVK_Logic_SessionCatalog::list(
        QDir::fromNativeSeparators(folders->dngPictureFolder()), QDir::fromNativeSeparators(folders->jpgPictureFolder()),
        flow.session);
    for (const TVK_Logic_SessionCatalog::Session &session : list)
        add(session.pictures == 1 ? tr("%1 (1 picture)").arg(session.name)
                                  : tr("%1 (%2 pictures)").arg(session.name).arg(session.pictures),
            session.name);
    menu->addSeparator();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QAction *todays = menu->addAction(tr("Today's Session (%1)").arg(today));
    todays->setEnabled(flow.session != today);
    connect(todays, &QAction::triggered, this, [this, today]() {
        TVK_Logic_FolderSettings *current = m_folders();
        if (current == nullptr)
            return;
        TVK_Logic_FolderSettings::Workflow next = current->workflow();
        next.session = today;
        apply(next);
    });
    connect(menu->addAction(tr("New Session...")), &QAction::triggered, this, &TVK_GUI_StudioWorkflow::openDialog);
}

void TVK_GUI_StudioWorkflow::openDialog()
{
    TVK_Logic_FolderSettings *folders = m_folders();
    if (folders == nullptr)
        return;
    TVK_GUI_WorkflowDialog dialog(folders->record(), m_window ? m_window() : nullptr);
    if (dialog.exec() == QDialog::Accepted)
        apply(dialog.workflow());
}

void TVK_GUI_StudioWorkflow::apply(const TVK_Logic_FolderSettings::Workflow &workflow)
{
    TVK_METHOD(prefix);
    TVK_Logic_FolderSettings *folders = m_folders();
    if (folders == nullptr)
        return;
    folders->setWorkflow(workflow);
    const TVK_Logic_FolderSettings::Workflow taken = folders->workflow();
    debugLog(kLELogAlways, "%s - names \"%s\", session \"%s\"%s, backup \"%s\"", prefix,
             qUtf8Printable(taken.nameTemplate), qUtf8Printable(taken.session),
             taken.sessionNumbering ? " with its own numbers" : "", qUtf8Printable(taken.backupFolder));
    if (m_save)
        m_save();
    // The camera's own settings restart a session's numbers alike.
    if (m_controller != nullptr)
        m_controller->setWorkflow(taken);
}

void TVK_GUI_StudioWorkflow::catchDestinationState(const QString &folder, const QString &cause)
{
    if (cause.isEmpty())
        m_failing.remove(folder);
    else
        m_failing.insert(folder, cause);
    showFailing();
}

QString TVK_GUI_StudioWorkflow::failingText() const
{
    QStringList parts;
    for (auto it = m_failing.cbegin(); it != m_failing.cend(); ++it)
        parts << tr("%1 is failing: %2").arg(it.key(), it.value());
    return parts.join(QStringLiteral("; "));
}

void TVK_GUI_StudioWorkflow::showFailing()
{
    QMainWindow *window = m_window ? m_window() : nullptr;
    if (window == nullptr)
        return;
    // The bar is there only while something fails, so the panel looks as
    // ever otherwise.
    const QString text = failingText();
    if (text.isEmpty()) {
        if (window->findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
            window->statusBar()->hide();
        return;
    }
    QStatusBar *bar = window->statusBar();
    bar->setObjectName(QStringLiteral("barDestinations"));
    bar->setStyleSheet(QStringLiteral("QStatusBar { color: #ff7060; }"));
    bar->showMessage(text);
    bar->setToolTip(text);
    bar->show();
}
