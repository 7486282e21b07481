#include "TVK_Logic_FolderSettings.h"

#include "TVK_Debug_Log.h"
#include "TVK_Logic_FileNameStem.h"
#include "TVK_Platform_Base.h"

#include <QDateTime>
#include <QDir>
#include <QLatin1Char>
#include <QLatin1String>

#include <limits>
#include <mutex>

namespace {

// Folders are compared and stored with forward slashes only. Folders carried
// over from a settings file written on another system may hold back-slashes,
// which are no separators here, so they are turned into forward slashes
// explicitly as well.
QString storedFolder(const QString &folder)
{
    QString stored = QDir::fromNativeSeparators(folder);
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return stored;
}

QString joined(const QString &folder, const QString &session)
{
    return session.isEmpty() ? folder : folder + QLatin1Char('/') + session;
}

} // namespace

bool TVK_Logic_FolderSettings::Workflow::operator==(const Workflow &other) const
{
    return nameTemplate == other.nameTemplate && session == other.session
           && sessionNumbering == other.sessionNumbering && backupFolder == other.backupFolder;
}

QString TVK_Logic_FolderSettings::sessionFault(const QString &name)
{
    if (name.isEmpty())
        return QString();
    if (name.trimmed() != name)
        return tr("A session's name cannot begin or end with a space.");
    // Hidden folders are easily lost, and "." or ".." is no folder of its own.
    if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')))
        return tr("A session's name cannot begin or end with a dot.");
    for (const QChar c : name) {
        if (TVK_Logic_NameTemplate::isRefusedCharacter(c))
            return tr("A session's name cannot hold \"%1\".").arg(c);
    }
    if (!TVK_Logic_FileNameStem::isValid(name))
        return tr("A session's name %1.").arg(TVK_Logic_FileNameStem::fault(name));
    return QString();
}

QString TVK_Logic_FolderSettings::defaultPictureFolder()
{
    static const QString folder = storedFolder(platform()->picturesFolder());
    return folder;
}

QString TVK_Logic_FolderSettings::defaultPictureFileName()
{
    return QStringLiteral("Picture");
}

TVK_Logic_FolderSettings::TVK_Logic_FolderSettings(QObject *parent)
    : QObject(parent)
    , m_dngPictureFolder(defaultPictureFolder())
    , m_jpgPictureFolder(defaultPictureFolder())
{
}

TVK_Logic_FolderSettings::~TVK_Logic_FolderSettings() = default;

QString TVK_Logic_FolderSettings::dngPictureFolder() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return QDir::toNativeSeparators(m_dngPictureFolder);
}

QString TVK_Logic_FolderSettings::jpgPictureFolder() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return QDir::toNativeSeparators(m_jpgPictureFolder);
}

QString TVK_Logic_FolderSettings::pictureExampleFileName() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return QDir::toNativeSeparators(m_pictureExampleFileName);
}

QString TVK_Logic_FolderSettings::pictureNewFileName() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_pictureNewFileName;
}

QString TVK_Logic_FolderSettings::pictureOrgFileName() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_pictureOrgFileName;
}

int TVK_Logic_FolderSettings::pictureNumber() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_pictureNumber;
}

bool TVK_Logic_FolderSettings::pictureExampleIsDng() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_pictureExampleIsDng;
}

TVK_Logic_FolderSettings::Workflow TVK_Logic_FolderSettings::workflow() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_workflow;
}

TVK_Logic_FolderSettings::Record TVK_Logic_FolderSettings::record() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return Record{m_dngPictureFolder, m_jpgPictureFolder, m_pictureNewFileName, m_pictureNumber, m_workflow};
}

QString TVK_Logic_FolderSettings::destinationFolder(bool isDng) const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return joined(isDng ? m_dngPictureFolder : m_jpgPictureFolder, m_workflow.session);
}

QString TVK_Logic_FolderSettings::backupDestinationFolder() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    if (m_workflow.backupFolder.isEmpty())
        return QString();
    return joined(m_workflow.backupFolder, m_workflow.session);
}

QString TVK_Logic_FolderSettings::cameraName() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_cameraName;
}

QString TVK_Logic_FolderSettings::cameraSerial() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_cameraSerial;
}

template <typename T>
bool TVK_Logic_FolderSettings::store(T &member, const T &value)
{
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        if (member == value)
            return false;
        member = value;
        rebuildPictureExampleLocked();
    }
    Q_EMIT signalPictureExampleChanged();
    return true;
}

void TVK_Logic_FolderSettings::setDngPictureFolder(const QString &folder)
{
    store(m_dngPictureFolder, storedFolder(folder));
}

void TVK_Logic_FolderSettings::setJpgPictureFolder(const QString &folder)
{
    store(m_jpgPictureFolder, storedFolder(folder));
}

void TVK_Logic_FolderSettings::setPictureNewFileName(const QString &stem)
{
    TVK_METHOD(prefix);
    if (stem == pictureNewFileName())
        return;
    // The transfer thread puts the stem straight into the picture's path.
    const QString fault = TVK_Logic_FileNameStem::fault(stem);
    if (!fault.isEmpty()) {
        debugLog(kLELogAlways, "%s - the file name \"%s\" %s; keeping \"%s\"", prefix, qUtf8Printable(stem),
                 qUtf8Printable(fault), qUtf8Printable(pictureNewFileName()));
        return;
    }
    store(m_pictureNewFileName, stem);
}

void TVK_Logic_FolderSettings::setPictureNumber(int number)
{
    // A damaged settings file or a script may hand in a negative number; a
    // file name like "Picture-0005.JPG" would sort before every real picture.
    store(m_pictureNumber, qMax(number, kLowestPictureNumber));
}

void TVK_Logic_FolderSettings::setPictureExampleIsDng(bool isDng)
{
    store(m_pictureExampleIsDng, isDng);
}

void TVK_Logic_FolderSettings::setPictureOrgFileName(const QString &fileName)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_pictureOrgFileName = fileName;
}

void TVK_Logic_FolderSettings::incrementPictureNumber()
{
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        // The transfer thread stops advancing at 99999; the guard only keeps
        // a number set by hand from overflowing.
        if (m_pictureNumber < std::numeric_limits<int>::max())
            ++m_pictureNumber;
        rebuildPictureExampleLocked();
    }
    Q_EMIT signalPictureExampleChanged();
}

void TVK_Logic_FolderSettings::setWorkflow(const Workflow &workflow)
{
    TVK_METHOD(prefix);
    Workflow accepted = workflow;
    accepted.backupFolder = storedFolder(accepted.backupFolder);
    bool restart = false;
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        const TVK_Logic_NameTemplate name(accepted.nameTemplate.isEmpty() ? TVK_Logic_NameTemplate::kDefault
                                                                          : accepted.nameTemplate);
        if (!name.isValid()) {
            debugLog(kLELogAlways, "%s - the name template \"%s\" is refused (%s); keeping \"%s\"", prefix,
                     qUtf8Printable(accepted.nameTemplate), qUtf8Printable(name.error()),
                     qUtf8Printable(m_workflow.nameTemplate));
            accepted.nameTemplate = m_workflow.nameTemplate;
        }
        const QString fault = sessionFault(accepted.session);
        if (!fault.isEmpty()) {
            debugLog(kLELogAlways, "%s - the session \"%s\" is refused (%s); keeping \"%s\"", prefix,
                     qUtf8Printable(accepted.session), qUtf8Printable(fault), qUtf8Printable(m_workflow.session));
            accepted.session = m_workflow.session;
        }
        if (accepted == m_workflow)
            return;
        restart = accepted.sessionNumbering && accepted.session != m_workflow.session;
        m_workflow = accepted;
        m_nameTemplate = TVK_Logic_NameTemplate(accepted.nameTemplate.isEmpty() ? TVK_Logic_NameTemplate::kDefault
                                                                                : accepted.nameTemplate);
        if (restart)
            m_pictureNumber = 1;
        rebuildPictureExampleLocked();
    }
    if (restart)
        debugLog(kLELogFolders, "%s - session \"%s\" starts at number 1", prefix, qUtf8Printable(accepted.session));
    Q_EMIT signalPictureExampleChanged();
}

void TVK_Logic_FolderSettings::setCamera(const QString &name, const QString &serial)
{
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        if (m_cameraName == name && m_cameraSerial == serial)
            return;
        m_cameraName = name;
        m_cameraSerial = serial;
        rebuildPictureExampleLocked();
    }
    Q_EMIT signalPictureExampleChanged();
}

void TVK_Logic_FolderSettings::rebuildPictureExampleLocked()
{
    const QString folder = joined(m_pictureExampleIsDng ? m_dngPictureFolder : m_jpgPictureFolder,
                                  m_workflow.session);
    const QLatin1String extension(m_pictureExampleIsDng ? ".DNG" : ".JPG");
    if (m_workflow.nameTemplate.isEmpty()) {
        const QString number = QStringLiteral("%1").arg(m_pictureNumber, kPictureNumberDigits, 10, QLatin1Char('0'));
        m_pictureExampleFileName = folder + QLatin1Char('/') + m_pictureNewFileName + number + extension;
        return;
    }
    // What the camera will say of its picture is not known yet: the example
    // shows the tab's sample values for it.
    TVK_Logic_NameTemplate::Values values = TVK_Logic_NameTemplate::exampleValues();
    values.stem = m_pictureNewFileName;
    values.number = m_pictureNumber;
    values.taken = QDateTime::currentDateTime();
    values.session = m_workflow.session;
    values.extension = m_pictureExampleIsDng ? QStringLiteral("DNG") : QStringLiteral("JPG");
    if (!m_cameraName.isEmpty())
        values.camera = m_cameraName;
    if (!m_cameraSerial.isEmpty())
        values.serial = m_cameraSerial;
    m_pictureExampleFileName = folder + QLatin1Char('/') + m_nameTemplate.expand(values) + extension;
}

void TVK_Logic_FolderSettings::rebuildPictureExample()
{
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        rebuildPictureExampleLocked();
    }
    Q_EMIT signalPictureExampleChanged();
}

void TVK_Logic_FolderSettings::load(const Record &record)
{
    TVK_METHOD(prefix);
    // 1. The folders as persisted.
    setDngPictureFolder(record.dngPictureFolder);
    setJpgPictureFolder(record.jpgPictureFolder);
    // 2. Stem and number. A stored stem that is no file name counts as none
    // and so becomes the default below.
    QString stem = record.pictureNewFileName;
    const QString fault = stem.isEmpty() ? QString() : TVK_Logic_FileNameStem::fault(stem);
    if (!fault.isEmpty()) {
        debugLog(kLELogAlways, "%s - the stored file name \"%s\" %s; using \"%s\"", prefix, qUtf8Printable(stem),
                 qUtf8Printable(fault), qUtf8Printable(defaultPictureFileName()));
        stem.clear();
    }
    store(m_pictureNewFileName, stem);
    setPictureNumber(record.pictureNumber);
    // Not a session change of the user's: the number is the one persisted.
    {
        Workflow workflow = record.workflow;
        workflow.sessionNumbering = false;
        setWorkflow(workflow);
        if (record.workflow.sessionNumbering)
            setWorkflow(record.workflow);
    }
    // 3. Nothing persisted yet: the pictures folder. Through the setters, so
    // that an example built from an empty folder in step 2 is built again.
    if (dngPictureFolder().isEmpty())
        setDngPictureFolder(defaultPictureFolder());
    if (jpgPictureFolder().isEmpty())
        setJpgPictureFolder(defaultPictureFolder());
    // 4. A picture always gets a stem.
    if (pictureNewFileName().isEmpty())
        setPictureNewFileName(defaultPictureFileName());
    // 5. When nothing above changed anything, there is no example yet.
    if (pictureExampleFileName().isEmpty())
        rebuildPictureExample();
    // 6. The values as loaded, for the log.
    if (debugLogEnabled(kLELogFolders))
        dump(QString::fromLatin1(prefix));
}

void TVK_Logic_FolderSettings::dump(const QString &title) const
{
    TVK_METHOD(prefix);
    const std::lock_guard<std::mutex> locker(m_mutex);
    debugLog(kLELogAlways, "%s for %s :", prefix, title.toUtf8().constData());
    debugLog(kLELogAlways, "%s - dngPictureFolder       = \"%s\"", prefix, m_dngPictureFolder.toUtf8().constData());
    debugLog(kLELogAlways, "%s - jpgPictureFolder       = \"%s\"", prefix, m_jpgPictureFolder.toUtf8().constData());
    debugLog(kLELogAlways, "%s - pictureOrgFileName     = \"%s\"", prefix,
             m_pictureOrgFileName.toUtf8().constData());
    debugLog(kLELogAlways, "%s - pictureNewFileName     = \"%s\"", prefix,
             m_pictureNewFileName.toUtf8().constData());
    debugLog(kLELogAlways, "%s - pictureExampleFileName = \"%s\"", prefix,
             m_pictureExampleFileName.toUtf8().constData());
    debugLog(kLELogAlways, "%s - pictureNumber          = %d", prefix, m_pictureNumber);
    // Only what differs from the names the program has always given.
    if (m_workflow != Workflow()) {
        debugLog(kLELogAlways, "%s - nameTemplate           = \"%s\"", prefix,
                 m_workflow.nameTemplate.toUtf8().constData());
        debugLog(kLELogAlways, "%s - session                = \"%s\"%s", prefix,
                 m_workflow.session.toUtf8().constData(), m_workflow.sessionNumbering ? " (own numbers)" : "");
        debugLog(kLELogAlways, "%s - backupFolder           = \"%s\"", prefix,
                 m_workflow.backupFolder.toUtf8().constData());
    }
}
