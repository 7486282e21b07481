#pragma once

#include "TVK_Commu_DataSink.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TVK_Logic_PartFile;

// One data phase written to the part files of several destinations at once
// (the download folder and a backup disk), so that a picture is read from the
// camera once however many copies it gets. A destination whose disk refuses
// (full, removed, read-only) drops out and the others go on; the phase is
// refused only when none is left. Each part digests what it was given, so
// that each copy can be checked against its own bytes once on the disk.
class TVK_Logic_MirroredPart : public TVK_Commu_DataSink
{
public:
    TVK_Logic_MirroredPart();
    ~TVK_Logic_MirroredPart() override;

    TVK_Logic_MirroredPart(const TVK_Logic_MirroredPart &) = delete;
    TVK_Logic_MirroredPart &operator=(const TVK_Logic_MirroredPart &) = delete;

    // Adds a destination's part, taking it over; its index is the count before.
    void add(std::unique_ptr<TVK_Logic_PartFile> part);
    int count() const { return int(m_parts.size()); }
    // The destination's part is still taking the picture.
    bool live(int index) const;
    bool anyLive() const;
    TVK_Logic_PartFile &part(int index) { return *m_parts[size_t(index)]; }
    // The reason a destination dropped out; empty while it is live.
    QString error(int index) const;

    // Empties every live part for another read; a part that cannot be
    // emptied drops out. False when none is left.
    bool restart();
    // Of the live parts, which all hold the same bytes.
    quint64 written() const;
    bool complete() const;
    QByteArray head() const;

    bool begin(quint64 total) override;
    bool write(const unsigned char *bytes, size_t size) override;
    void end(eLEEnd how) override;

private:
    void dropRefused();
    const TVK_Logic_PartFile *firstLive() const;

    std::vector<std::unique_ptr<TVK_Logic_PartFile>> m_parts;
    std::vector<QString> m_errors; // empty while the part is live
};
