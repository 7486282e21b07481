#include "TVK_Logic_SessionCatalog.h"

#include <QDir>
#include <QMap>
#include <QSet>

namespace {

// Names without extension of the pictures in folder.
QSet<QString> pictureNames(const QString &folder)
{
    static const QStringList kPictures{QStringLiteral("*.DNG"), QStringLiteral("*.JPG"), QStringLiteral("*.dng"),
                                       QStringLiteral("*.jpg")};
    QSet<QString> names;
    const QFileInfoList files = QDir(folder).entryInfoList(kPictures, QDir::Files);
    for (const QFileInfo &file : files)
        names.insert(file.completeBaseName());
    return names;
}

} // namespace

QVector<TVK_Logic_SessionCatalog::Session> TVK_Logic_SessionCatalog::list(const QString &dngFolder,
                                                                          const QString &jpgFolder,
                                                                          const QString &current)
{
    QMap<QString, QSet<QString>> sessions;
    QStringList roots{dngFolder};
    if (QDir(jpgFolder) != QDir(dngFolder))
        roots << jpgFolder;
    for (const QString &root : qAsConst(roots)) {
        if (root.isEmpty())
            continue;
        for (const QString &name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            sessions[name] += pictureNames(root + QLatin1Char('/') + name);
    }
    if (!current.isEmpty() && !sessions.contains(current))
        sessions.insert(current, {});
    QVector<Session> out;
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it)
        out.append({it.key(), int(it.value().size())});
    return out;
}
