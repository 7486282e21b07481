#include "TVK_Commu_PtpCodes.h"
#include "TVK_Debug_Log.h"
#include "TVK_Emulator_Camera.h"
#include "TVK_Emulator_Capture.h"
#include "TVK_Emulator_PropertyStore.h"
#include "TVK_Logic_Camera.h"
#include "TVK_Logic_FolderSettings.h"
#include "TVK_Logic_MissingCopiesLog.h"
#include "TVK_Logic_ObjectInfo.h"
#include "TVK_Platform_Base.h"
#include "TVK_Test_Home.h"
#include "TVK_Test_LogCapture.h"
#include "TVK_Test_OpenedCamera.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using Camera = TVK_Emulator_Camera;
using Capture = TVK_Emulator_Capture;
using Model = TVK_Logic_Camera;
using Workflow = TVK_Logic_FolderSettings::Workflow;

namespace {

constexpr int kWaitMs = 60000;
constexpr qint64 kDngBytes = 64 * 1024;
constexpr quint16 kPropFileFormat = TVK_Commu_Prop::kFileFormat; // 0 DNG, 1 DNG and JPG, 2 JPG
constexpr char kFullDiskChild[] = "TVK_TEST_FULL_BACKUP_CHILD";
const auto kReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
const auto kWritable = kReadOnly | QFileDevice::WriteOwner;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Root writes into a read-only folder anyway; the test gives that up meanwhile.
struct NoWriteOverride {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
    bool ok = syscall(SYS_capget, &header, saved) == 0 && drop();
    bool drop()
    {
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        return syscall(SYS_capset, &header, reduced) == 0;
    }
    ~NoWriteOverride() { syscall(SYS_capset, &header, saved); }
};

// The model over an emulated camera, pictures going to dng/ and jpg/ of a
// fresh folder and, with a workflow's backup, to backup/.
struct Rig : TVK_Test_OpenedCamera {
    Rig(int fileFormat, const Workflow &workflow, int number = 1)
        : TVK_Test_OpenedCamera(0x2061,
                                [fileFormat](Camera &body) {
                                    body.component<Capture>()->setDngBytes(kDngBytes);
                                    body.properties()->setValue(kPropFileFormat, fileFormat, false);
                                })
        , capture(camera->component<Capture>())
        , access(accessAs<Access>())
        , model(std::make_unique<Model>(access))
    {
        for (const char *sub : {"dng", "jpg", "backup"})
            QDir(dir.path()).mkpath(QLatin1String(sub));
        Workflow flow = workflow;
        if (flow.backupFolder == QLatin1String("backup"))
            flow.backupFolder = path("backup");
        model->folderSettings()->load({path("dng"), path("jpg"), QStringLiteral("Picture"), number, flow});
        QObject::connect(access, &Access::signalTransferRequest, model.get(), &Model::transferRequest,
                         Qt::QueuedConnection);
        QObject::connect(model.get(), &Model::signalTransferError, model.get(),
                         [this](const QString &message) { errors << message; });
        QObject::connect(model.get(), &Model::signalDestinationState, model.get(),
                         [this](const QString &folder, const QString &cause) {
                             states << QDir(dir.path()).relativeFilePath(folder) + (cause.isEmpty() ? " works" : " fails");
                         });
        QObject::connect(model.get(), &Model::signalPictureSaved, model.get(),
                         [this](const QString &saved, bool first) {
                             savedNames << QDir(dir.path()).relativeFilePath(saved) + (first ? "" : " (second)");
                         });
    }
    QString path(const QString &relative) const { return dir.filePath(relative); }
    // Every file below sub, hidden ones too, relative to the rig's folder.
    QStringList files(const QString &sub) const
    {
        QStringList found;
        QDirIterator it(path(sub), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(dir.path()).relativeFilePath(it.next());
        found.sort();
        return found;
    }
    bool settle()
    {
        const bool done = QTest::qWaitFor(
            [this]() { return capture->pendingCount() == 0 && model->transferThreadCount() == 0; }, kWaitMs);
        QCoreApplication::sendPostedEvents();
        return done;
    }
    bool takePictures(int count)
    {
        for (int i = 0; i < count; ++i) {
            if (!access->releaseCam(0) || !settle())
                return false;
        }
        return true;
    }
    // The camera's files, read back from it, in card order.
    QList<QByteArray> cardFiles()
    {
        QList<QByteArray> out;
        for (const quint32 handle : capture->cardHandles()) {
            TVK_Logic_ObjectInfo info;
            info.recvFromCamera(access, handle);
            QByteArray bytes(int(info.objectCompressedSize()), '\0');
            access->getObject(bytes.data(), unsigned(bytes.size()), handle);
            out << bytes;
        }
        return out;
    }
    QStringList missingCopies(const QString &folder) const
    {
        const QString text = QString::fromUtf8(readFile(path(folder) + '/' + TVK_Logic_MissingCopiesLog::kFileName));
        QStringList names;
        for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
            names << line.section('\t', 1, 1);
        return names;
    }

    QTemporaryDir dir;
    Capture *const capture;
    Access *const access;
    std::unique_ptr<Model> model;
    QStringList errors;
    QStringList states;
    QStringList savedNames;
};

using Fault = std::function<void(Rig &)>;

} // namespace

Q_DECLARE_METATYPE(Workflow)
Q_DECLARE_METATYPE(Fault)

class tst_Workflow : public QObject
{
    Q_OBJECT

    TVK_Test_Home m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        setStartupDebugLogCategories();
        setDebugLogCategories(int(~quint32(kLELogTransfer | kLELogFolders)), false);
    }

    // --- Names and sessions ------------------------------------------------------------

    void picturesAreNamedByTheTemplateInTheSessionsFolder_data()
    {
        QTest::addColumn<int>("fileFormat");
        QTest::addColumn<Workflow>("workflow");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("expected"); // in card order
        QTest::addColumn<int>("nextNumber");
        QTest::newRow("no workflow") << 1 << Workflow() << 7 << QStringList()
                                     << QStringList{"dng/Picture00007.DNG", "jpg/Picture00007.JPG"} << 8;
        QTest::newRow("the default, spelt out") << 2 << Workflow{"{stem}{number:5}", {}, false, {}} << 7
                                                << QStringList() << QStringList{"jpg/Picture00007.JPG"} << 8;
        QTest::newRow("six digits") << 0 << Workflow{"{stem}-{number:6}", {}, false, {}} << 123456
                                    << QStringList() << QStringList{"dng/Picture-123456.DNG"} << 123457;
        QTest::newRow("camera, original, type")
            << 1 << Workflow{"{camera}_{original}_{ext}", {}, false, {}} << 1 << QStringList()
            << QStringList{"dng/Pico_NRBA0001_DNG.DNG", "jpg/Pico_NRBA0001_JPG.JPG"} << 2;
        // As the camera wrote them into the picture (its Exif), not the time
        // the picture arrived: the emulated camera's default 1/125 s, f/2, ISO 200.
        QTest::newRow("when and how it was taken")
            << 0 << Workflow{"{date:yyyyMMdd}-{time}_{exposure}_f{aperture}_ISO{iso}", {}, false, {}} << 4
            << QStringList() << QStringList{"dng/20240517-100001_1_125_f2.0_ISO200.DNG"} << 5;
        QTest::newRow("a name made twice") << 2 << Workflow{"Shoot", {}, false, {}} << 1 << QStringList()
                                           << QStringList{"jpg/Shoot.JPG", "jpg/Shoot_1.JPG"} << 3;
        QTest::newRow("a session's folder")
            << 2 << Workflow{{}, "Smith wedding", false, {}} << 12 << QStringList()
            << QStringList{"jpg/Smith wedding/Picture00012.JPG", "jpg/Smith wedding/Picture00013.JPG"} << 14;
        QTest::newRow("a session's numbers pass over taken ones")
            << 2 << Workflow{"{session}-{number:3}", "Day 2", true, {}} << 1
            << QStringList{"jpg/Day 2/Day 2-001.JPG", "jpg/Day 2/Day 2-002.JPG"}
            << QStringList{"jpg/Day 2/Day 2-003.JPG", "jpg/Day 2/Day 2-004.JPG"} << 5;
    }

    void picturesAreNamedByTheTemplateInTheSessionsFolder()
    {
        QFETCH(int, fileFormat);
        QFETCH(Workflow, workflow);
        QFETCH(int, number);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, expected);
        QFETCH(int, nextNumber);
        Rig rig(fileFormat, workflow, number);
        for (const QString &name : existing) {
            QVERIFY(QDir().mkpath(QFileInfo(rig.path(name)).absolutePath()));
            QFile file(rig.path(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("taken") == 5);
        }
        const int pictures = fileFormat == 1 ? expected.size() / 2 : expected.size();
        QVERIFY(rig.takePictures(pictures));
        const QList<QByteArray> card = rig.cardFiles();
        QCOMPARE(card.size(), expected.size());
        for (int i = 0; i < card.size(); ++i)
            QVERIFY2(readFile(rig.path(expected[i])) == card[i], qPrintable(expected[i]));
        for (const QString &name : existing)
            QCOMPARE(readFile(rig.path(name)), QByteArray("taken"));
        QStringList all = expected + existing;
        all.sort();
        QCOMPARE(rig.files("dng") + rig.files("jpg"), all);
        QCOMPARE(rig.model->folderSettings()->pictureNumber(), nextNumber);
        QCOMPARE(rig.errors, QStringList());
    }

    void aNewSessionRestartsTheNumberOnlyWhenAsked()
    {
        TVK_Logic_FolderSettings folders;
        folders.load({"/srv/dng", "/srv/jpg", "Picture", 41, Workflow{{}, "A", false, {}}});
        QCOMPARE(folders.pictureNumber(), 41); // the number as persisted, also with its own numbers
        folders.setWorkflow({{}, "B", false, {}});
        QCOMPARE(folders.pictureNumber(), 41);
        QSignalSpy spy(&folders, &TVK_Logic_FolderSettings::signalPictureExampleChanged);
        folders.setWorkflow({"{session}_{number:3}", "C", true, {}});
        QCOMPARE(folders.pictureNumber(), 1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(folders.pictureExampleFileName(), QDir::toNativeSeparators("/srv/jpg/C/C_001.JPG"));
        folders.setWorkflow({"{session}_{number:3}", "C", true, "/mnt/backup"});
        QCOMPARE(folders.pictureNumber(), 1); // the same session: nothing restarts
        QCOMPARE(folders.backupDestinationFolder(), QString("/mnt/backup/C"));
    }

    void unusableTemplatesAndSessionsKeepTheLastGoodOnes_data()
    {
        QTest::addColumn<QString>("nameTemplate");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("logged");
        const QString keep = "{session}{number:4}";
        QTest::newRow("unknown token") << "{lens}" << "Good" << "name template";
        QTest::newRow("path in the template") << "a/{number}" << "Good" << "name template";
        QTest::newRow("session with a separator") << keep << "../out" << "session";
        QTest::newRow("session hidden") << keep << ".cache" << "session";
        QTest::newRow("session with a colon") << keep << "a:b" << "session";
        QTest::newRow("session ending in a space") << keep << "Good " << "session";
    }

    void unusableTemplatesAndSessionsKeepTheLastGoodOnes()
    {
        QFETCH(QString, nameTemplate);
        QFETCH(QString, session);
        QFETCH(QString, logged);
        TVK_Logic_FolderSettings folders;
        const Workflow good{"{session}{number:4}", "Good", false, {}};
        folders.setWorkflow(good);
        const QString example = folders.pictureExampleFileName();
        TVK_Test_LogCapture log;
        folders.setWorkflow({nameTemplate, session, false, {}});
        QCOMPARE(log.matching(logged).filter("is refused").size(), 1);
        QCOMPARE(folders.workflow().nameTemplate, good.nameTemplate);
        QCOMPARE(folders.workflow().session, good.session);
        QCOMPARE(folders.pictureExampleFileName(), example);
    }

    // --- The backup ----------------------------------------------------------------------

    void everyPictureReachesBothDestinationsVerified()
    {
        Rig rig(1, Workflow{{}, "Shoot", false, "backup"});
        QVERIFY(rig.takePictures(2));
        const QStringList primary{"dng/Shoot/Picture00001.DNG", "jpg/Shoot/Picture00001.JPG",
                                  "dng/Shoot/Picture00002.DNG", "jpg/Shoot/Picture00002.JPG"};
        const QList<QByteArray> card = rig.cardFiles();
        for (int i = 0; i < card.size(); ++i) {
            QCOMPARE(readFile(rig.path(primary[i])), card[i]);
            QCOMPARE(readFile(rig.path("backup/Shoot/" + QFileInfo(primary[i]).fileName())), card[i]);
        }
        QCOMPARE(rig.files("backup").size(), 4); // no part file, no list of missing copies
        QCOMPARE(rig.errors, QStringList());
        QCOMPARE(rig.states, QStringList());
        QCOMPARE(rig.savedNames, (QStringList{primary[0], primary[1] + " (second)", primary[2],
                                              primary[3] + " (second)"}));
    }

    void aFailingDestinationLosesNothing_data()
    {
        QTest::addColumn<QString>("failing");     // the destination that fails
        QTest::addColumn<Fault>("fault");         // after the first picture
        QTest::addColumn<Fault>("mend");          // after the third
        QTest::addColumn<QStringList>("missing"); // listed beside the other copies
        const Fault none = [](Rig &) {};
        QTest::newRow("backup missing")
            << "backup" << Fault([](Rig &rig) { QVERIFY(QDir(rig.path("backup")).removeRecursively()); })
            << Fault([](Rig &rig) { QVERIFY(QDir().mkpath(rig.path("backup"))); })
            << QStringList{"Picture00002.JPG", "Picture00003.JPG"};
        QTest::newRow("backup read-only")
            << "backup" << Fault([](Rig &rig) { QFile(rig.path("backup/S")).setPermissions(kReadOnly); })
            << Fault([](Rig &rig) { QFile(rig.path("backup/S")).setPermissions(kWritable); })
            << QStringList{"Picture00002.JPG", "Picture00003.JPG"};
        QTest::newRow("backup disk changed for an empty one")
            << "backup" << Fault([](Rig &rig) {
                   QVERIFY(QDir(rig.path("backup")).removeRecursively());
                   QVERIFY(QFile(rig.path("backup")).open(QIODevice::WriteOnly)); // no folder at all
               })
            << Fault([](Rig &rig) { QVERIFY(QFile::remove(rig.path("backup")) && QDir().mkpath(rig.path("backup"))); })
            << QStringList{"Picture00002.JPG", "Picture00003.JPG"};
        QTest::newRow("download folder read-only")
            << "jpg" << Fault([](Rig &rig) { QFile(rig.path("jpg/S")).setPermissions(kReadOnly); })
            << Fault([](Rig &rig) { QFile(rig.path("jpg/S")).setPermissions(kWritable); })
            << QStringList{"Picture00002.JPG", "Picture00003.JPG"};
    }

    void aFailingDestinationLosesNothing()
    {
        QFETCH(QString, failing);
        QFETCH(Fault, fault);
        QFETCH(Fault, mend);
        QFETCH(QStringList, missing);
        const NoWriteOverride noOverride;
        QVERIFY(noOverride.ok);
        Rig rig(2, Workflow{{}, "S", false, "backup"});
        QVERIFY(rig.takePictures(1));
        fault(rig);
        QVERIFY(rig.takePictures(2));
        mend(rig);
        QVERIFY(rig.takePictures(1));

        const QString held = failing == QLatin1String("backup") ? "jpg/S" : "backup/S";
        const QList<QByteArray> card = rig.cardFiles();
        QCOMPARE(card.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(readFile(rig.path(held + QStringLiteral("/Picture%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0')))),
                     card[i]);
        QCOMPARE(rig.missingCopies(held), missing);
        // Told once when it failed, and once when it worked again.
        QCOMPARE(rig.errors.size(), 1);
        QVERIFY2(rig.errors[0].contains(QDir::toNativeSeparators(rig.path(failing))), qPrintable(rig.errors[0]));
        QCOMPARE(rig.states, (QStringList{failing + " fails", failing + " works"}));
        // Nothing half-written anywhere, and the last picture in both again.
        for (const QString &sub : {QStringLiteral("jpg"), QStringLiteral("backup")}) {
            for (const QString &name : rig.files(sub))
                QVERIFY2(!QFileInfo(name).fileName().startsWith('.'), qPrintable(name));
            QVERIFY(rig.files(sub).contains(sub + "/S/Picture00004.JPG"));
        }
        QCOMPARE(rig.capture->pendingCount(), 0);
    }

    void aBackupThatFillsUpLeavesThePictureOnTheCameraOnlyWhenBothAreFull()
    {
        if (qEnvironmentVariableIsSet(kFullDiskChild)) {
            // Files of this process may grow to 16 KiB only: both destinations
            // and the rescue folder are full for the 64 KiB picture.
            rlimit limit{};
            QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
            limit.rlim_cur = 16 * 1024;
            QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
            Rig rig(0, Workflow{{}, {}, false, "backup"});
            QVERIFY(rig.access->releaseCam(0));
            QVERIFY(QTest::qWaitFor(
                [&rig]() { return rig.errors.size() >= 2 && rig.model->transferThreadCount() == 0; }, kWaitMs));
            QCOMPARE(rig.files("dng") + rig.files("backup"), QStringList());
            QCOMPARE(rig.errors.size(), 2);
            QVERIFY2(rig.errors[0].contains(QDir::toNativeSeparators(rig.path("backup"))), qPrintable(rig.errors[0]));
            QVERIFY2(rig.errors[1].contains("stays on the camera"), qPrintable(rig.errors[1]));
            QCOMPARE(rig.capture->pendingCount(), 1);
            return;
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kFullDiskChild, "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QTest::currentTestFunction()});
        QVERIFY(child.waitForFinished(5 * kWaitMs));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    }
};

QTEST_GUILESS_MAIN(tst_Workflow)
#include "tst_workflow.moc"
