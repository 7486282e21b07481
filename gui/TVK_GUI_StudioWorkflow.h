#pragma once

#include "TVK_Logic_FolderSettings.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMainWindow;
class QMenu;
class QWidget;
class TVK_Logic_Controller;

// The shoot around the camera: the name template, sessions and backup folder
// (a dialog and the File menu's list of sessions with their pictures), and
// the destinations that are failing, shown in the camera window's status bar
// until they work again. The application owns it and hands it the folder
// settings it keeps and saves.
class TVK_GUI_StudioWorkflow : public QObject
{
    Q_OBJECT

public:
    using Folders = std::function<TVK_Logic_FolderSettings *()>;
    using Window = std::function<QMainWindow *()>;

    TVK_GUI_StudioWorkflow(TVK_Logic_Controller *controller, Folders folders, std::function<void()> save,
                           Window window, QObject *parent = nullptr);
    ~TVK_GUI_StudioWorkflow() override;

    // The session list goes into file, the dialog into options.
    void addMenus(QMenu *file, QMenu *options);
    // Takes the workflow for the folder settings, the settings file and the camera.
    void apply(const TVK_Logic_FolderSettings::Workflow &workflow);
    // The destinations failing now, with their causes.
    QMap<QString, QString> failing() const { return m_failing; }
    // The status bar's text for them; empty when all work.
    QString failingText() const;

public Q_SLOTS:
    void openDialog();
    void catchDestinationState(const QString &folder, const QString &cause);

private:
    void fillSessionMenu(QMenu *menu);
    void showFailing();

    TVK_Logic_Controller *m_controller;
    Folders m_folders;
    std::function<void()> m_save;
    Window m_window;
    QMap<QString, QString> m_failing;
};
