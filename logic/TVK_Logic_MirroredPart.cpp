#include "TVK_Logic_MirroredPart.h"

#include "TVK_Debug_Log.h"
#include "TVK_Logic_PartFile.h"

TVK_Logic_MirroredPart::TVK_Logic_MirroredPart() = default;
TVK_Logic_MirroredPart::~TVK_Logic_MirroredPart() = default;

void TVK_Logic_MirroredPart::add(std::unique_ptr<TVK_Logic_PartFile> part)
{
    part->setDigesting(true);
    m_parts.push_back(std::move(part));
    m_errors.emplace_back();
}

bool TVK_Logic_MirroredPart::live(int index) const
{
    return index >= 0 && index < count() && m_errors[size_t(index)].isEmpty();
}

bool TVK_Logic_MirroredPart::anyLive() const
{
    return firstLive() != nullptr;
}

QString TVK_Logic_MirroredPart::error(int index) const
{
    return index >= 0 && index < count() ? m_errors[size_t(index)] : QString();
}

const TVK_Logic_PartFile *TVK_Logic_MirroredPart::firstLive() const
{
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_errors[i].isEmpty())
            return m_parts[i].get();
    }
    return nullptr;
}

void TVK_Logic_MirroredPart::dropRefused()
{
    TVK_METHOD(prefix);
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (!m_errors[i].isEmpty() || !m_parts[i]->refused())
            continue;
        m_errors[i] = m_parts[i]->error().isEmpty() ? QStringLiteral("the disk refused the picture")
                                                    : m_parts[i]->error();
        debugLog(kLELogAlways, "%s - Warning! %s drops out: %s", prefix, qUtf8Printable(m_parts[i]->path()),
                 qUtf8Printable(m_errors[i]));
        // The space it took goes back to a disk that is likely full.
        m_parts[i]->discard();
    }
}

bool TVK_Logic_MirroredPart::restart()
{
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_errors[i].isEmpty() && !m_parts[i]->restart())
            m_errors[i] = m_parts[i]->error();
    }
    return anyLive();
}

quint64 TVK_Logic_MirroredPart::written() const
{
    const TVK_Logic_PartFile *part = firstLive();
    return part != nullptr ? part->written() : 0;
}

bool TVK_Logic_MirroredPart::complete() const
{
    const TVK_Logic_PartFile *part = firstLive();
    return part != nullptr && part->complete();
}

QByteArray TVK_Logic_MirroredPart::head() const
{
    const TVK_Logic_PartFile *part = firstLive();
    return part != nullptr ? part->head() : QByteArray();
}

bool TVK_Logic_MirroredPart::begin(quint64 total)
{
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_errors[i].isEmpty())
            m_parts[i]->begin(total);
    }
    dropRefused();
    return anyLive();
}

bool TVK_Logic_MirroredPart::write(const unsigned char *bytes, size_t size)
{
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_errors[i].isEmpty())
            m_parts[i]->write(bytes, size);
    }
    dropRefused();
    return anyLive();
}

void TVK_Logic_MirroredPart::end(eLEEnd how)
{
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (m_errors[i].isEmpty())
            m_parts[i]->end(how);
    }
}
