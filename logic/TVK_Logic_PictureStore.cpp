#include "TVK_Logic_PictureStore.h"

#include "TVK_Debug_Log.h"
#include "TVK_Logic_FileNameStem.h"
#include "TVK_Logic_FolderSettings.h"
#include "TVK_Logic_ShotData.h"
#include "TVK_Logic_PartFile.h"
#include "TVK_Platform_Base.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1String>

#include <atomic>
#include <cerrno>

#include <unistd.h>

namespace {

enum class MoveResult { Moved, NameTaken, Failed };

// Gives the complete file at from the name to, never replacing a file there.
// A hard link is atomic and fails when the name exists, even against another
// process; a file system without hard links (FAT on a memory card) gets the
// check and a plain rename, safe within this process under the name mutex.
MoveResult moveIntoPlace(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return MoveResult::Moved;
    }
    if (errno == EEXIST)
        return MoveResult::NameTaken;
    if (QFileInfo::exists(to))
        return MoveResult::NameTaken;
    if (::rename(source.constData(), target.constData()) == 0)
        return MoveResult::Moved;
    *error = qt_error_string(errno);
    return MoveResult::Failed;
}

} // namespace

TVK_Logic_PictureStore::TVK_Logic_PictureStore() = default;
TVK_Logic_PictureStore::~TVK_Logic_PictureStore() = default;

bool TVK_Logic_PictureStore::chooseTarget(TVK_Logic_FolderSettings &folders, const Picture &picture, Target *target,
                                          bool *numberAdvanced)
{
    TVK_METHOD(prefix);
    *numberAdvanced = false;
    if (folders.pictureNewFileName().isEmpty())
        folders.setPictureNewFileName(TVK_Logic_FolderSettings::defaultPictureFileName());

    const TVK_Logic_FolderSettings::Workflow workflow = folders.workflow();
    const bool stored = picture.isDng || picture.isJpg;
    // In pair mode both files carry the number; it advances after the second.
    bool advance = false;
    QString base;
    QString folder;
    QString extension;
    if (picture.isDng) {
        base = folders.dngPictureFolder();
        extension = QStringLiteral("DNG");
        advance = !picture.pairMode || picture.jpgFirst;
    } else if (picture.isJpg) {
        base = folders.jpgPictureFolder();
        extension = QStringLiteral("JPG");
        advance = !picture.pairMode || !picture.jpgFirst;
    } else {
        debugLog(kLELogAlways, "%s - Exception! File not JPG or DNG: %s", prefix, qUtf8Printable(picture.extension));
        base = platform()->picturesFolder();
    }
    base = QDir::fromNativeSeparators(base);
    if (stored && !QDir(base).exists()) {
        const QString fallback = platform()->picturesFolder();
        if (base == fallback)
            debugLog(kLELogAlways, "%s - folder %s does not exist yet, making it", prefix, qUtf8Printable(base));
        else
            debugLog(kLELogAlways, "%s - folder %s does not exist, using %s", prefix, qUtf8Printable(base),
                     qUtf8Printable(fallback));
        // The platform's own folder may not have been made yet in a fresh home.
        QDir().mkpath(fallback);
        if (picture.isJpg)
            folders.setJpgPictureFolder(fallback);
        else
            folders.setDngPictureFolder(fallback);
        base = fallback;
    }
    folder = base;
    if (stored && !workflow.session.isEmpty()) {
        folder = base + QLatin1Char('/') + workflow.session;
        if (!QDir().mkpath(folder))
            debugLog(kLELogAlways, "%s - Error! The session folder %s cannot be made", prefix, qUtf8Printable(folder));
    }

    target->nameTemplate = workflow.nameTemplate.isEmpty() ? TVK_Logic_NameTemplate::kDefault : workflow.nameTemplate;
    target->values = TVK_Logic_NameTemplate::Values();
    target->values.stem = folders.pictureNewFileName();
    target->values.number = folders.pictureNumber();
    target->values.taken = QDateTime::currentDateTime();
    target->values.camera = folders.cameraName();
    target->values.serial = folders.cameraSerial();
    target->values.session = workflow.session;
    const int dot = picture.cameraFileName.lastIndexOf(QLatin1Char('.'));
    target->values.original = dot >= 0 ? picture.cameraFileName.left(dot) : picture.cameraFileName;
    target->values.extension = extension;
    target->folder = folder;
    target->extension = picture.extension;

    const int numberLimit = TVK_Logic_NameTemplate(target->nameTemplate).numberLimit();
    if (stored && workflow.sessionNumbering) {
        // Numbers of the session already taken (a session returned to, files
        // put there by hand) are passed over rather than given a suffix.
        while (target->values.number < numberLimit
               && QFileInfo::exists(folder + QLatin1Char('/') + fileNameOf(*target))) {
            folders.incrementPictureNumber();
            target->values.number = folders.pictureNumber();
            *numberAdvanced = true;
        }
    }
    target->fileName = stored ? fileNameOf(*target) : QStringLiteral("_Broken_Data_Image");
    if (advance && target->values.number < numberLimit) {
        folders.incrementPictureNumber();
        *numberAdvanced = true;
    }
    folders.setPictureOrgFileName(picture.cameraFileName);

    const QString fullPath = folder + QLatin1Char('/') + target->fileName;
    folders.setPictureExampleIsDng(fullPath.endsWith(QLatin1String(".DNG")));
    target->basePath = fullPath;
    target->fullPath = fullPath;
    target->seriesNumber = 0;
    if (!stored)
        return false;
    pickFreeName(fullPath, target);
    return true;
}

QString TVK_Logic_PictureStore::fileNameOf(const Target &target)
{
    const QString extension = QLatin1Char('.') + target.values.extension;
    QString name = TVK_Logic_NameTemplate(target.nameTemplate).expand(target.values);
    // Long values (a caption of a session, a long lens name) must not make a
    // name the file system refuses: the end of the name goes.
    const int room = TVK_Logic_FileNameStem::maxBytes();
    while (name.toUtf8().size() > room)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return name + extension;
}

void TVK_Logic_PictureStore::nameFromShot(const TVK_Logic_ShotData &shot, Target *target)
{
    const TVK_Logic_NameTemplate name(target->nameTemplate);
    if (!name.usesShotValues())
        return;
    if (shot.exposureDenominator != 0)
        target->values.exposure = TVK_Logic_NameTemplate::exposureText(shot.exposureNumerator,
                                                                       shot.exposureDenominator);
    if (shot.aperture > 0.0)
        target->values.aperture = QString::number(shot.aperture, 'f', 1);
    if (shot.sensitivity > 0)
        target->values.iso = QString::number(shot.sensitivity);
    if (shot.taken.isValid())
        target->values.taken = shot.taken;
    target->fileName = fileNameOf(*target);
    target->basePath = target->folder + QLatin1Char('/') + target->fileName;
    // The series is looked for again at the commit; the new name may be free.
    target->seriesNumber = 0;
    target->fullPath = target->basePath;
}

bool TVK_Logic_PictureStore::rescueTarget(const Target &chosen, Target *rescue, QString *error)
{
    const QString folder = platform()->rescueFolder();
    if (folder.isEmpty()) {
        *error = tr("no rescue folder is known");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *error = tr("the folder cannot be made");
        return false;
    }
    *rescue = chosen;
    pickFreeName(folder + QLatin1Char('/') + chosen.fileName, rescue);
    return true;
}

bool TVK_Logic_PictureStore::backupTarget(const TVK_Logic_FolderSettings &folders, const Target &chosen,
                                          Target *backup, QString *error)
{
    const TVK_Logic_FolderSettings::Workflow workflow = folders.workflow();
    if (workflow.backupFolder.isEmpty()) {
        *error = tr("no backup folder is set");
        return false;
    }
    if (!QDir(workflow.backupFolder).exists()) {
        *error = tr("the folder is missing (is the disk connected?)");
        return false;
    }
    const QString folder = folders.backupDestinationFolder();
    if (!QDir().mkpath(folder)) {
        *error = tr("the folder %1 cannot be made").arg(folder);
        return false;
    }
    *backup = chosen;
    backup->folder = folder;
    pickFreeName(folder + QLatin1Char('/') + chosen.fileName, backup);
    return true;
}

void TVK_Logic_PictureStore::pickFreeName(const QString &basePath, Target *target) const
{
    TVK_METHOD(prefix);
    target->basePath = basePath;
    target->fullPath = basePath;
    target->seriesNumber = 0;
    if (!QFileInfo::exists(basePath))
        return;
    if (basePath.size() < 5) {
        debugLog(kLELogAlways, "%s - Exception! saveFileName has unexpected length: %s", prefix,
                 qUtf8Printable(basePath));
        return;
    }
    int number = 1;
    while (QFileInfo::exists(seriesName(basePath, target->extension, number)))
        ++number;
    target->seriesNumber = number;
    target->fullPath = seriesName(basePath, target->extension, number);
}

std::unique_ptr<TVK_Logic_PartFile> TVK_Logic_PictureStore::createPart(const Target &target, QString *error)
{
    static std::atomic<unsigned> partSerial{0};
    const QFileInfo name(target.fullPath);
    // Hidden, and unique to this process and transfer.
    const QString partPath = name.absolutePath() + QStringLiteral("/.") + name.fileName()
                             + QStringLiteral(".%1-%2.part")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(partSerial.fetch_add(1));
    auto part = std::make_unique<TVK_Logic_PartFile>(partPath);
    if (!part->create()) {
        *error = part->error();
        part->release(); // nothing of it is on the disk
        return nullptr;
    }
    return part;
}

bool TVK_Logic_PictureStore::commit(TVK_Logic_PartFile &part, Target *target, QString *error)
{
    TVK_METHOD(prefix);
    if (!part.finish()) {
        *error = part.error().isEmpty() ? tr("the picture did not arrive whole") : part.error();
        part.discard();
        return false;
    }
    const std::lock_guard<std::mutex> locker(m_nameMutex);
    *error = tr("no free file name");
    for (int number = target->seriesNumber;; ++number) {
        if (number > 0 && target->basePath.size() < 5)
            break; // a name without extension has no series
        const QString candidate = seriesName(target->basePath, target->extension, number);
        switch (moveIntoPlace(part.path(), candidate, error)) {
        case MoveResult::Moved:
            part.release();
            target->fullPath = candidate;
            debugLog(kLELogTransfer, "%s - saved %s", prefix, qUtf8Printable(candidate));
            return true;
        case MoveResult::NameTaken:
            continue;
        case MoveResult::Failed:
            break;
        }
        break;
    }
    part.discard();
    debugLog(kLELogAlways, "%s - Error! Cannot save %s: %s", prefix, qUtf8Printable(target->fullPath),
             qUtf8Printable(*error));
    return false;
}

QString TVK_Logic_PictureStore::seriesName(const QString &path, const QString &extension, int number)
{
    if (number <= 0)
        return path;
    return path.left(path.size() - 4) + QLatin1Char('_') + QString::number(number) + QLatin1Char('.') + extension;
}

bool TVK_Logic_PictureStore::mayBeSavedAlready(const QString &cameraFileName, quint64 size) const
{
    const std::lock_guard<std::mutex> locker(m_unconfirmedMutex);
    return !m_unconfirmedPath.isEmpty() && m_unconfirmedName == cameraFileName && m_unconfirmedSize == size;
}

QString TVK_Logic_PictureStore::savedAlready(const QByteArray &digest) const
{
    QString path;
    {
        const std::lock_guard<std::mutex> locker(m_unconfirmedMutex);
        path = m_unconfirmedPath;
    }
    // The file as it is now: one changed or removed since is saved again
    // rather than not at all.
    if (path.isEmpty() || digest.isEmpty() || fileDigest(path) != digest)
        return QString();
    return path;
}

void TVK_Logic_PictureStore::rememberUnconfirmed(const QString &cameraFileName, quint64 size, const QString &savedPath)
{
    const std::lock_guard<std::mutex> locker(m_unconfirmedMutex);
    m_unconfirmedName = cameraFileName;
    m_unconfirmedSize = size;
    m_unconfirmedPath = savedPath;
}

void TVK_Logic_PictureStore::forgetUnconfirmed()
{
    const std::lock_guard<std::mutex> locker(m_unconfirmedMutex);
    m_unconfirmedPath.clear();
}

QByteArray TVK_Logic_PictureStore::fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) ? hash.result() : QByteArray();
}
