#include "TVK_Logic_MissingCopiesLog.h"

#include "TVK_Debug_Log.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

const QString TVK_Logic_MissingCopiesLog::kFileName = QStringLiteral("missing-copies.txt");

bool TVK_Logic_MissingCopiesLog::append(const QString &folder, const QDateTime &when, const QString &fileName,
                                        const QString &missingFrom, const QString &cause)
{
    TVK_METHOD(prefix);
    const QString path = folder + QLatin1Char('/') + kFileName;
    // Tabs part the fields: none of them holds one that a file system allows
    // in a name, and a cause's text is ours.
    QString line = when.toString(Qt::ISODate) + QLatin1Char('\t') + fileName + QLatin1Char('\t')
                   + tr("not in %1").arg(missingFrom) + QLatin1Char('\t') + cause;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = line.toUtf8() + '\n';
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    bool written = fd >= 0;
    for (qint64 done = 0; written && done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        written = put > 0;
        done += put;
    }
    const QString reason = written ? QString() : qt_error_string(errno);
    if (fd >= 0) {
        written = ::fsync(fd) == 0 && written;
        ::close(fd);
    }
    if (!written) {
        debugLog(kLELogAlways, "%s - Error! Cannot note %s in %s: %s", prefix, qUtf8Printable(fileName),
                 qUtf8Printable(path), qUtf8Printable(reason.isEmpty() ? qt_error_string(errno) : reason));
        return false;
    }
    debugLog(kLELogTransfer, "%s - %s noted as missing from %s in %s", prefix, qUtf8Printable(fileName),
             qUtf8Printable(missingFrom), qUtf8Printable(path));
    return true;
}
