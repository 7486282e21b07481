#pragma once

#include <QMap>
#include <QString>

#include <mutex>

// Which destinations of the pictures are failing and why, across transfers
// and camera sessions, so that the user hears of a failing disk once per
// cause rather than once per picture, and hears when it works again.
// Any thread.
class TVK_Logic_DestinationHealth
{
public:
    enum class Change { kLENone, kLEFailing, kLERecovered };

    // The result of a picture's write to the destination at folder; an empty
    // cause is a success. Says whether the user should hear of it.
    Change note(const QString &folder, const QString &cause);
    // The folders failing now, with their causes.
    QMap<QString, QString> failing() const;

private:
    mutable std::mutex m_mutex;
    QMap<QString, QString> m_failing;
};
