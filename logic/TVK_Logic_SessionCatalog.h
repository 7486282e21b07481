#pragma once

#include <QString>
#include <QVector>

// The sessions of a shoot as the disk holds them: the subfolders of the DNG
// and JPG download folders, each with the number of pictures in it (a DNG
// and a JPG of the same name are one picture), for the File menu.
class TVK_Logic_SessionCatalog
{
public:
    struct Session {
        QString name;
        int pictures = 0;
        bool operator==(const Session &other) const { return name == other.name && pictures == other.pictures; }
    };

    TVK_Logic_SessionCatalog() = delete;

    // Sorted by name; current is listed even before it holds a picture.
    // Hidden folders are no sessions.
    static QVector<Session> list(const QString &dngFolder, const QString &jpgFolder, const QString &current);
};
