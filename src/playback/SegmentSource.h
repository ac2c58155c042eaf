#pragma once

#include <QString>

// The playlist as playback reads it: live, one row at a time, through the
// list operations the playlist offers. Nothing is copied, so a playlist
// loaded during playback plays from the next step on.
class SegmentSource
{
public:
    virtual ~SegmentSource() = default;

    virtual int ListCount() const = 0;
    virtual int LastRowIndex() const = 0;
    virtual QString Cell(int row, int column) const = 0;
};
