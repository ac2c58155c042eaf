#pragma once

#include <QString>
#include <optional>

#include "base/Val.h"

// The kinds of segment a playlist row can hold, by the number its kind cell
// stores ("0" to "3"; the numbers are what playlist files hold).
enum class SegmentKind { OwnFile = 0, Education = 1, YouTube = 2, Service = 3 };

// The columns of a playlist row, as the column numbers of the list's cells:
// kind, source (a file URL or a video ID), the display column (empty; the
// list paints the kind's icon and the row number there), title and volume
// (0 to 100).
namespace SegmentColumn {
enum Column : int { Kind = 0, Source = 1, Display = 2, Title = 3, Volume = 4 };
constexpr int Count = 5;
} // namespace SegmentColumn

// The text a kind cell holds for that kind.
inline QString kindText(SegmentKind kind) { return QString::number(int(kind)); }

// The kind a kind cell names as playback reads it: the cell's numeric value
// (Val) compared exactly. "1" and "1.0" are Education; "0.5", "2.5" and "7"
// are no kind; a text that does not start with a number reads as 0, OwnFile.
inline std::optional<SegmentKind> kindOf(const QString &cell)
{
    const double value = Val(cell);
    for (SegmentKind kind : {SegmentKind::OwnFile, SegmentKind::Education, SegmentKind::YouTube, SegmentKind::Service}) {
        if (value == double(int(kind)))
            return kind;
    }
    return std::nullopt;
}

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
