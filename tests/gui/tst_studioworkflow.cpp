#include "TVK_GUI_StudioWorkflow.h"
#include "TVK_GUI_WorkflowDialog.h"
#include "TVK_Logic_SessionCatalog.h"
#include "TVK_Test_Home.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using Workflow = TVK_Logic_FolderSettings::Workflow;
using Record = TVK_Logic_FolderSettings::Record;
using Session = TVK_Logic_SessionCatalog::Session;

Q_DECLARE_METATYPE(QVector<Session>)

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class tst_StudioWorkflow : public QObject
{
    Q_OBJECT

    TVK_Test_Home m_home;

private Q_SLOTS:
    void theDialogShowsTheNextNameAndRefusesWhatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("nameTemplate");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("example"); // empty: refused
        QTest::addColumn<QString>("problem"); // a part of the reason
        QTest::newRow("the default") << "{stem}{number:5}" << "" << "" << "/srv/jpg/Picture00042.JPG" << "";
        QTest::newRow("a session of its own numbers") << "{session}_{number:3}" << "Day 1" << ""
                                                      << "/srv/jpg/Day 1/Day 1_001.JPG" << "";
        QTest::newRow("unknown token") << "{lens}" << "" << "" << "" << "{lens}";
        QTest::newRow("open brace") << "{number" << "" << "" << "" << "not closed";
        QTest::newRow("separator") << "a/{number}" << "" << "" << "" << "/";
        QTest::newRow("empty") << "" << "" << "" << "" << "empty";
        QTest::newRow("bad session") << "{number}" << "x/y" << "" << "" << "cannot hold \"/\"";
        QTest::newRow("relative backup") << "{number}" << "" << "backup" << "" << "whole path";
        QTest::newRow("backup is the JPG folder") << "{number}" << "" << "/srv/jpg" << "" << "JPG folder";
    }

    void theDialogShowsTheNextNameAndRefusesWhatCannotBeUsed()
    {
        QFETCH(QString, nameTemplate);
        QFETCH(QString, session);
        QFETCH(QString, backup);
        QFETCH(QString, example);
        QFETCH(QString, problem);
        TVK_GUI_WorkflowDialog dialog(Record{"/srv/dng", "/srv/jpg", "Picture", 42, Workflow{{}, {}, false, {}}});
        auto *name = dialog.findChild<QLineEdit *>("ledNameTemplate");
        auto *sessionField = dialog.findChild<QLineEdit *>("ledSession");
        auto *numbering = dialog.findChild<QCheckBox *>("chkSessionNumbering");
        auto *backupField = dialog.findChild<QLineEdit *>("ledBackupFolder");
        auto *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QVERIFY(name && sessionField && numbering && backupField && ok);
        QCOMPARE(name->text(), QString("{stem}{number:5}")); // none set reads as the default
        // Typed key by key: every state on the way is checked, not only the last.
        name->clear();
        QTest::keyClicks(name, nameTemplate);
        QTest::keyClicks(sessionField, session);
        numbering->setChecked(true);
        QTest::keyClicks(backupField, backup);
        QCOMPARE(dialog.example(), QDir::toNativeSeparators(example));
        QCOMPARE(ok->isEnabled(), example.isEmpty() ? false : true);
        QVERIFY2(dialog.problem().contains(problem), qPrintable(dialog.problem()));
        QCOMPARE(dialog.findChild<QLabel *>("lblProblem")->text(), dialog.problem());
        if (!example.isEmpty()) {
            const Workflow flow = dialog.workflow();
            // The default spelt out is kept as none: an older build reads the file as ever.
            QCOMPARE(flow.nameTemplate, nameTemplate == "{stem}{number:5}" ? QString() : nameTemplate);
            QCOMPARE(flow.session, session);
            QVERIFY(flow.sessionNumbering);
        }
    }

    void sessionsAreTheFoldersSubfoldersWithTheirPictures()
    {
        QTemporaryDir dir;
        const QString dng = dir.filePath("dng"), jpg = dir.filePath("jpg");
        touch(dng + "/Day 1/P1.DNG");
        touch(jpg + "/Day 1/P1.JPG"); // the same picture
        touch(jpg + "/Day 1/P2.JPG");
        touch(jpg + "/Day 1/notes.txt");
        touch(dng + "/Day 2/P3.DNG");
        touch(dng + "/.hidden/P4.DNG");
        QDir().mkpath(jpg + "/Empty");
        QCOMPARE(TVK_Logic_SessionCatalog::list(dng, jpg, "Day 3"),
                 (QVector<Session>{{"Day 1", 2}, {"Day 2", 1}, {"Day 3", 0}, {"Empty", 0}}));
        QCOMPARE(TVK_Logic_SessionCatalog::list(dng, dng, QString()), (QVector<Session>{{"Day 1", 1}, {"Day 2", 1}}));
    }

    void theSessionMenuSwitchesAndTheStatusBarShowsFailingDestinations()
    {
        QTemporaryDir dir;
        TVK_Logic_FolderSettings folders;
        folders.load({dir.filePath("dng"), dir.filePath("jpg"), "Picture", 5, Workflow{{}, {}, true, {}}});
        touch(dir.filePath("jpg/Wedding/Picture00001.JPG"));
        int saved = 0;
        QMainWindow window;
        TVK_GUI_StudioWorkflow studio(nullptr, [&folders]() { return &folders; }, [&saved]() { ++saved; },
                                      [&window]() { return &window; });
        QMenu file, options;
        studio.addMenus(&file, &options);
        auto *sessions = file.findChild<QMenu *>("menuSessions");
        QVERIFY(sessions);
        QMetaObject::invokeMethod(sessions, "aboutToShow");
        QStringList texts;
        for (QAction *action : sessions->actions())
            texts << action->text();
        QVERIFY2(texts.contains("Wedding (1 picture)"), qPrintable(texts.join('|')));
        QAction *wedding = nullptr;
        for (QAction *action : sessions->actions())
            wedding = action->data().toString() == "Wedding" ? action : wedding;
        QVERIFY(wedding);
        wedding->trigger();
        QCOMPARE(folders.workflow().session, QString("Wedding"));
        QCOMPARE(folders.pictureNumber(), 1); // a session of its own numbers
        QCOMPARE(saved, 1);

        // No bar while everything works: the panel looks as ever.
        QVERIFY(window.findChild<QStatusBar *>() == nullptr);
        studio.catchDestinationState("/media/backup", "the folder is missing");
        QVERIFY(window.statusBar()->isVisibleTo(&window));
        QVERIFY(window.statusBar()->currentMessage().contains("/media/backup"));
        studio.catchDestinationState("/media/backup", QString());
        QVERIFY(!window.statusBar()->isVisibleTo(&window));
        QCOMPARE(studio.failingText(), QString());
    }
};

QTEST_MAIN(tst_StudioWorkflow)
#include "tst_studioworkflow.moc"
