#include "TVK_Logic_TransferThread.h"

#include "TVK_Commu_ProductTraits.h"
#include "TVK_Debug_Log.h"
#include "TVK_Logic_DigestSink.h"
#include "TVK_Logic_FolderSettings.h"
#include "TVK_Logic_MirroredPart.h"
#include "TVK_Logic_MissingCopiesLog.h"
#include "TVK_Logic_ShotDataReader.h"
#include "TVK_Logic_PartFile.h"
#include "TVK_Platform_Base.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLatin1String>
#include <QThread>

#include <mutex>

namespace {

// The file format values under which the camera stores a DNG and a JPG of each picture.
bool isPairFormat(int fileFormat)
{
    return fileFormat == 1 || fileFormat == 2;
}

// These products write the JPG of a pair first, so the number advances after
// the DNG; they also have large thumbnails.
bool isLateDngProduct(int productId)
{
    return TVK_Commu_ProductTraits::of(productId).has(TVK_Commu_ProductTraits::kLEJpgBeforeDng);
}

unsigned long threadForLog()
{
    return static_cast<unsigned long>(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

} // namespace

TVK_Logic_TransferThread::TVK_Logic_TransferThread(TVK_Logic_TransferHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
    TVK_METHOD(prefix);
    debugLog(kLELogThreads, "%s - created in thread 0x%lx", prefix, threadForLog());
}

TVK_Logic_TransferThread::~TVK_Logic_TransferThread()
{
    TVK_METHOD(prefix);
    debugLog(kLELogThreads, "%s - deleted automatically in thread 0x%lx", prefix, threadForLog());
}

// --- The run ------------------------------------------------------------------------------------

void TVK_Logic_TransferThread::run()
{
    TVK_METHOD(prefix);
    debugLog(kLELogThreads, "%s - running in thread 0x%lx", prefix, threadForLog());
    m_camera = m_host.transferCamera();
    if (m_camera.access == nullptr || m_camera.lock == nullptr || m_camera.folders == nullptr
        || m_camera.store == nullptr) {
        debugLog(kLELogAlways, "%s - no camera", prefix);
        return;
    }
    if (!platform()->transferStarting(&m_platformToken))
        return;

    std::unique_lock<std::mutex> locker(*m_camera.lock);
    m_host.transferBegins();
    m_reader = std::make_unique<TVK_Logic_TransferReader>(*m_camera.access, isLateDngProduct(m_camera.productId),
                                                          m_camera.objectProps, m_camera.partialObject);
    m_picture.pairMode = isPairFormat(m_camera.fileFormat);
    m_picture.jpgFirst = isLateDngProduct(m_camera.productId);

    const bool haveObjectInfo = m_reader->readObjectInfo();
    bool saved = false;
    bool confirmed = false;
    if (!haveObjectInfo) {
        m_host.transfersRemain(1);
        debugLog(kLELogAlways, "%s - Error! No ObjectInfo of the new picture", prefix);
        m_host.reportError(tr("A new picture was announced by the camera, but it could not be transferred."));
    } else {
        m_host.transfersRemain(int(m_reader->objectInfo().sequenceNumber()));
        identifyFile();
        // Confirmed also after a read that failed every attempt, and for a
        // file type that is not stored: the camera hands over nothing else
        // until it is, and the failure has been reported.
        bool confirm = true;
        if (m_camera.store->mayBeSavedAlready(m_picture.cameraFileName, m_size) && isSavedAlready()) {
            // It was shown when it was saved: the other file of its pair is not.
            m_host.quickViewTurnSkipped(m_picture.pairMode);
        } else {
            bool numberAdvanced = false;
            const bool storeFile = m_camera.store->chooseTarget(*m_camera.folders, m_picture, &m_target,
                                                                &numberAdvanced);
            if (numberAdvanced)
                m_host.reportNumberAdvanced();
            if (!storeFile) {
                m_host.reportError(tr("The picture %1 is neither a DNG nor a JPG file and was not saved.")
                                       .arg(m_picture.cameraFileName));
            }
            const bool quickView = m_host.quickViewTurn(m_picture.pairMode) && m_reader->readThumbnail(&m_thumbnail);
            if (storeFile) {
                const Outcome outcome = fetchAndStore();
                saved = outcome == Outcome::Saved;
                if (saved) {
                    const bool firstOfPair = !m_picture.pairMode || (m_picture.jpgFirst ? m_picture.isJpg
                                                                                        : m_picture.isDng);
                    m_host.reportSaved(m_target.fullPath, firstOfPair);
                }
                // Told, a camera that keeps pictures for the computer only
                // would drop one that reached no disk.
                confirm = outcome != Outcome::DiskFailed;
            }
            // Named as it was saved: another program may have taken the name
            // chosen before the read.
            if (quickView)
                m_host.reportQuickView(m_thumbnail, m_target.fullPath, m_reader->orientation(m_picture.isJpg, m_head));
        }
        if (confirm) {
            m_host.handingOver();
            confirmed = m_reader->confirmHandOver();
        }
        rememberConfirmation(confirmed, saved);
    }

    // The camera's own extension may be lower case in a series name.
    m_host.transferEnds(!isPairFormat(m_camera.fileFormat) || m_picture.isDng);
    platform()->transferFinished(m_platformToken);
    locker.unlock();
}

// --- Steps ----------------------------------------------------------------------------------------

void TVK_Logic_TransferThread::identifyFile()
{
    const TVK_Logic_ObjectInfo &info = m_reader->objectInfo();
    m_size = info.objectCompressedSize();
    m_picture.cameraFileName = info.filename();
    const int dot = m_picture.cameraFileName.lastIndexOf(QLatin1Char('.'));
    m_picture.extension = dot >= 0 ? m_picture.cameraFileName.mid(dot + 1) : QString();
    m_picture.isDng = m_picture.extension.compare(QLatin1String("DNG"), Qt::CaseInsensitive) == 0;
    m_picture.isJpg = m_picture.extension.compare(QLatin1String("JPG"), Qt::CaseInsensitive) == 0;
}

bool TVK_Logic_TransferThread::isSavedAlready()
{
    TVK_METHOD(prefix);
    // Only its digest is needed: if it is not the file saved before, it is
    // read once more into its own file.
    TVK_Logic_DigestSink digest;
    quint64 received = 0;
    if (!m_reader->stream(&digest, &received) || received != m_size)
        return false;
    const QString savedPath = m_camera.store->savedAlready(digest.digest());
    if (savedPath.isEmpty())
        return false; // changed, moved or deleted since: saved again rather than not at all
    debugLog(kLELogAlways, "%s - Picture %s came again after its confirmation was lost; it is already saved as %s",
             prefix, qUtf8Printable(m_picture.cameraFileName), qUtf8Printable(savedPath));
    return true;
}

void TVK_Logic_TransferThread::rememberConfirmation(bool confirmed, bool saved)
{
    TVK_METHOD(prefix);
    if (confirmed) {
        m_camera.store->forgetUnconfirmed();
        return;
    }
    if (!saved)
        return; // the picture is still to be had, and nothing of it was stored
    debugLog(kLELogAlways, "%s - Error! The camera did not confirm the hand-over of %s, saved as %s", prefix,
             qUtf8Printable(m_picture.cameraFileName), qUtf8Printable(m_target.fullPath));
    m_camera.store->rememberUnconfirmed(m_picture.cameraFileName, m_size, m_target.fullPath);
}

TVK_Logic_TransferThread::Outcome TVK_Logic_TransferThread::fetchAndStore()
{
    TVK_METHOD(prefix);
    if (m_size == 0) {
        debugLog(kLELogAlways, "%s - Error! Picture %s has an unusable size of 0 bytes", prefix,
                 qUtf8Printable(m_picture.cameraFileName));
        m_host.reportError(tr("The picture %1 could not be transferred: the camera reports %2 bytes.")
                               .arg(m_picture.cameraFileName)
                               .arg(0));
        return Outcome::CameraFailed;
    }
    const TVK_Logic_PictureStore::Target chosen = m_target;
    std::vector<Copy> copies(1);
    copies[0].target = m_target;
    copies[0].root = QDir::fromNativeSeparators(m_picture.isDng ? m_camera.folders->dngPictureFolder()
                                                                : m_camera.folders->jpgPictureFolder());
    const QString backupRoot = m_camera.folders->workflow().backupFolder;
    if (!backupRoot.isEmpty()) {
        Copy backup;
        backup.root = backupRoot;
        if (!m_camera.store->backupTarget(*m_camera.folders, m_target, &backup.target, &backup.reason))
            backup.failed = true;
        copies.push_back(backup);
    }
    const Outcome outcome = fetchInto(&copies);
    if (outcome == Outcome::CameraFailed)
        return outcome;
    if (outcome == Outcome::Saved) {
        accountForCopies(copies);
        for (const Copy &copy : copies) {
            if (copy.saved) {
                m_target = copy.target;
                break;
            }
        }
        return outcome;
    }
    // The download folder's failure is told below, with the rescue.
    for (size_t i = 1; i < copies.size(); ++i)
        noteDestination(copies[i], copies[i].reason);
    const QString reason = copies.front().reason;

    const QString rescueFolder = platform()->rescueFolder();
    QString rescueReason;
    TVK_Logic_PictureStore::Target rescue;
    if (m_camera.store->rescueTarget(chosen, &rescue, &rescueReason)) {
        // Read again: the camera still holds the picture, the first folder's
        // part file is gone.
        std::vector<Copy> rescued(1);
        rescued[0].target = rescue;
        const Outcome again = fetchInto(&rescued);
        if (again == Outcome::CameraFailed)
            return again;
        rescueReason = rescued[0].reason;
        if (again == Outcome::Saved) {
            m_target = rescued[0].target;
            debugLog(kLELogAlways, "%s - Warning! %s could not be saved as %s (%s), saved in the rescue folder as %s",
                     prefix, qUtf8Printable(m_picture.cameraFileName), qUtf8Printable(chosen.fullPath),
                     qUtf8Printable(reason), qUtf8Printable(m_target.fullPath));
            m_host.reportError(tr("The picture %1 could not be saved as %2: %3. It was saved in the rescue folder %4 "
                                  "as %5 instead.")
                                   .arg(m_picture.cameraFileName, chosen.fullPath, reason, rescueFolder,
                                        QFileInfo(m_target.fullPath).fileName()));
            return Outcome::Saved;
        }
    }
    debugLog(kLELogAlways, "%s - Error! %s was saved nowhere: %s (%s), rescue folder %s (%s); not confirmed", prefix,
             qUtf8Printable(m_picture.cameraFileName), qUtf8Printable(chosen.fullPath), qUtf8Printable(reason),
             qUtf8Printable(rescueFolder), qUtf8Printable(rescueReason));
    m_host.reportError(tr("The picture %1 could not be saved anywhere: not as %2 (%3), nor in the rescue folder %4 "
                          "(%5). It stays on the camera, which was not told that it is transferred.")
                           .arg(m_picture.cameraFileName, chosen.fullPath, reason, rescueFolder, rescueReason));
    return Outcome::DiskFailed;
}

TVK_Logic_TransferThread::Outcome TVK_Logic_TransferThread::fetchInto(std::vector<Copy> *copies)
{
    TVK_METHOD(prefix);
    TVK_Logic_MirroredPart mirror;
    std::vector<int> partOf(copies->size(), -1);
    for (size_t i = 0; i < copies->size(); ++i) {
        Copy &copy = (*copies)[i];
        if (copy.failed)
            continue;
        std::unique_ptr<TVK_Logic_PartFile> part = m_camera.store->createPart(copy.target, &copy.reason);
        if (!part) {
            copy.failed = true;
            continue;
        }
        part->setProgress([this](quint64 written, quint64) { progress(written); });
        partOf[i] = mirror.count();
        mirror.add(std::move(part));
    }
    const auto takeReasons = [&]() {
        for (size_t i = 0; i < copies->size(); ++i) {
            if (partOf[i] >= 0 && !mirror.live(partOf[i])) {
                (*copies)[i].failed = true;
                (*copies)[i].reason = mirror.error(partOf[i]);
            }
        }
    };
    if (!mirror.anyLive())
        return Outcome::DiskFailed;
    // A read broken off goes on from where it stopped where the camera reads
    // part of an object: what came of a short phase is the picture's start.
    // Otherwise it starts again from nothing.
    bool resume = false;
    for (int failures = 0;;) {
        const quint64 before = mirror.written();
        quint64 received = 0;
        const bool read = resume ? m_reader->streamFrom(&mirror, before, m_size, &received)
                                 : m_reader->stream(&mirror, &received);
        takeReasons();
        if (!mirror.anyLive())
            return Outcome::DiskFailed;
        // The data phase may be whole and still not the size the ObjectInfo
        // announced: either file would look whole and is not.
        const quint64 written = mirror.written();
        if (read && mirror.complete() && written == m_size)
            break;
        // A camera may hand out less of an object than asked for at a time:
        // a part that came whole and took the picture further is no failure.
        const bool furthered = resume && read && mirror.complete() && written > before && written < m_size;
        if (!furthered) {
            ++failures;
            debugLog(kLELogAlways, "%s - Error! Picture %s arrived with %llu of its %llu bytes (read %d of %d)",
                     prefix, qUtf8Printable(m_picture.cameraFileName), static_cast<unsigned long long>(written),
                     static_cast<unsigned long long>(m_size), failures, kReadAttempts);
            if (failures == kReadAttempts) {
                reportReadFailure(written);
                return Outcome::CameraFailed;
            }
        }
        resume = written > 0 && written < m_size && m_reader->canResume();
        if (!resume && !mirror.restart()) {
            takeReasons();
            return Outcome::DiskFailed;
        }
    }
    m_head = mirror.head();
    // Names that tell the shot are made from the picture itself, read once
    // from the first copy.
    if (TVK_Logic_NameTemplate((*copies)[0].target.nameTemplate).usesShotValues()) {
        for (size_t i = 0; i < copies->size(); ++i) {
            if (partOf[i] < 0 || !mirror.live(partOf[i]))
                continue;
            const TVK_Logic_ShotData shot = TVK_Logic_ShotDataReader::read(mirror.part(partOf[i]).path());
            for (Copy &copy : *copies)
                TVK_Logic_PictureStore::nameFromShot(shot, &copy.target);
            break;
        }
    }
    bool anySaved = false;
    for (size_t i = 0; i < copies->size(); ++i) {
        Copy &copy = (*copies)[i];
        if (partOf[i] < 0 || !mirror.live(partOf[i]))
            continue;
        TVK_Logic_PartFile &part = mirror.part(partOf[i]);
        if (!m_camera.store->commit(part, &copy.target, &copy.reason)) {
            copy.failed = true;
            continue;
        }
        // With a second destination the copies are read back: a disk that
        // took the bytes is not yet a disk that holds them.
        if (copies->size() > 1 && !verified(copy.target.fullPath, part.digest(), &copy.reason)) {
            copy.failed = true;
            continue;
        }
        copy.saved = true;
        anySaved = true;
    }
    if (!anySaved)
        return Outcome::DiskFailed;
    m_host.reportProgress(m_picture.cameraFileName, qint64(m_size), qint64(m_size));
    return Outcome::Saved;
}

bool TVK_Logic_TransferThread::verified(const QString &path, const QByteArray &digest, QString *reason) const
{
    TVK_METHOD(prefix);
    const QFileInfo file(path);
    if (quint64(file.size()) != m_size) {
        *reason = tr("the copy has %1 bytes instead of %2").arg(file.size()).arg(m_size);
    } else if (TVK_Logic_PictureStore::fileDigest(path) != digest) {
        *reason = tr("the copy on the disk differs from the picture as it came");
    } else {
        return true;
    }
    debugLog(kLELogAlways, "%s - Error! %s does not verify: %s", prefix, qUtf8Printable(path),
             qUtf8Printable(*reason));
    return false;
}

void TVK_Logic_TransferThread::accountForCopies(const std::vector<Copy> &copies)
{
    TVK_METHOD(prefix);
    for (const Copy &copy : copies)
        noteDestination(copy, copy.saved ? QString() : copy.reason);
    if (copies.size() < 2)
        return;
    // Every copy that is missing is listed beside every copy that is there.
    for (const Copy &missing : copies) {
        if (missing.saved)
            continue;
        for (const Copy &held : copies) {
            if (!held.saved)
                continue;
            debugLog(kLELogAlways, "%s - Warning! %s is saved as %s but not in %s: %s", prefix,
                     qUtf8Printable(m_picture.cameraFileName), qUtf8Printable(held.target.fullPath),
                     qUtf8Printable(missing.target.folder.isEmpty() ? missing.root : missing.target.folder),
                     qUtf8Printable(missing.reason));
            TVK_Logic_MissingCopiesLog::append(held.target.folder, QDateTime::currentDateTime(),
                                               QFileInfo(held.target.fullPath).fileName(),
                                               missing.target.folder.isEmpty() ? missing.root : missing.target.folder,
                                               missing.reason);
        }
    }
}

void TVK_Logic_TransferThread::noteDestination(const Copy &copy, const QString &cause)
{
    using Change = TVK_Logic_DestinationHealth::Change;
    const Change change = m_camera.store->destinationHealth().note(copy.root, cause);
    if (change == Change::kLENone)
        return;
    m_host.reportDestination(copy.root, cause);
    if (change == Change::kLEFailing)
        m_host.reportError(tr("Pictures cannot be saved in %1: %2. They are kept in the other destination until it "
                              "works again; each one missing there is listed in %3 beside it.")
                               .arg(QDir::toNativeSeparators(copy.root), cause,
                                    TVK_Logic_MissingCopiesLog::kFileName));
}

void TVK_Logic_TransferThread::reportReadFailure(quint64 received)
{
    if (received == 0) {
        m_host.reportError(
            tr("The picture %1 could not be read from the camera and was not saved.").arg(m_picture.cameraFileName));
        return;
    }
    m_host.reportError(tr("The picture %1 was not saved: the camera sent %2 bytes instead of %3.")
                           .arg(m_picture.cameraFileName)
                           .arg(received)
                           .arg(m_size));
}

void TVK_Logic_TransferThread::progress(quint64 written)
{
    // At most once a percent, never falling (a read tried again starts from
    // nothing), and the whole only once the picture has its name.
    const int percent = int(qMin<quint64>(written, m_size) * 100 / m_size);
    if (percent <= m_percentShown || percent >= 100)
        return;
    m_percentShown = percent;
    m_host.reportProgress(m_picture.cameraFileName, qint64(written), qint64(m_size));
}
