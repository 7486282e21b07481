#include "TVK_Logic_DestinationHealth.h"

TVK_Logic_DestinationHealth::Change TVK_Logic_DestinationHealth::note(const QString &folder, const QString &cause)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    const auto known = m_failing.constFind(folder);
    if (cause.isEmpty()) {
        if (known == m_failing.constEnd())
            return Change::kLENone;
        m_failing.remove(folder);
        return Change::kLERecovered;
    }
    if (known != m_failing.constEnd() && known.value() == cause)
        return Change::kLENone;
    m_failing.insert(folder, cause);
    return Change::kLEFailing;
}

QMap<QString, QString> TVK_Logic_DestinationHealth::failing() const
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    return m_failing;
}
