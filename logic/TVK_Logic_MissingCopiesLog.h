#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// A small text file in a session's folder listing the pictures of that
// folder that did not reach another destination (the backup disk was full,
// missing or read-only), so that after a day's shoot nothing is unaccounted
// for: one line per picture, with the time, the file, the destination that
// lacks it and why. Appended and synced line by line; it never replaces.
class TVK_Logic_MissingCopiesLog
{
    Q_DECLARE_TR_FUNCTIONS(TVK_Logic_MissingCopiesLog)

public:
    static const QString kFileName;

    // False (reason logged) when the line could not be written.
    static bool append(const QString &folder, const QDateTime &when, const QString &fileName,
                       const QString &missingFrom, const QString &cause);
};
