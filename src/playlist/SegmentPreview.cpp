/*
 * Starts and ends previews of a playlist row, keeping the running container in one of three
 * QPointer holders. A container deleted elsewhere therefore reads as null. start maps the kind
 * cell to a container type, fills in its source and volume, embeds it in the given rectangle and
 * sets its timer. hold ties the container's end signal back to its holder, and closeAll and
 * setServiceVolume act on whatever the holders still point at.
 */
#include "SegmentPreview.h"

#include <QWidget>

#include "platform/ModeTimer.h"
#include "platform/MoviePlayer.h"
#include "playback/SegmentSource.h"

SegmentPreview::SegmentPreview(QObject *parent) : QObject(parent) {}

template <class C>
void SegmentPreview::keep(QPointer<C> &holder, C *preview)
{
    // The holder is captured by reference. It is a member of this object, which is the
    // connection's context, so the connection never outlives it.
    holder = preview;
    connect(preview, &PlayerContainer::segmentEnded, this, [&holder](bool clearHolder) {
        // The signal closes whatever the holder points at when it arrives, which may be a newer
        // container than the one that ended.
        if (holder)
            holder->Close();
        // Without clearHolder, the closed container stays held.
        if (clearHolder)
            holder = nullptr;
    });
}

void SegmentPreview::hold(FileContainer *preview) { keep(FilePlayer, preview); }
void SegmentPreview::hold(ZEKUContainer *preview) { keep(ZEKUPlayer, preview); }
void SegmentPreview::hold(YouTubeContainer *preview)
{
    keep(YouTubePlayer, preview);
    connect(preview, &YouTubeContainer::previewVolume, this, &SegmentPreview::volumeReported);
}

void SegmentPreview::closeAll(bool layoutOrder)
{
    auto closeFile = [this] {
        if (FilePlayer)
            FilePlayer->close();
        FilePlayer = nullptr;
    };
    auto closeZeku = [this] {
        if (ZEKUPlayer)
            ZEKUPlayer->close();
        ZEKUPlayer = nullptr;
    };
    auto closeYouTube = [this] {
        if (YouTubePlayer)
            YouTubePlayer->close();
        YouTubePlayer = nullptr;
    };
    // The flag only decides which container closes first; every holder ends up empty either way.
    if (layoutOrder) {
        closeFile();
        closeZeku();
        closeYouTube();
    } else {
        closeYouTube();
        closeFile();
        closeZeku();
    }
}

void SegmentPreview::start(const QString &kindCell, const QString &source, qint64 volume, QWidget *surface,
                           const QRect &where)
{
    const std::optional<SegmentKind> kind = kindOf(kindCell);
    // An unrecognised kind cell starts nothing and leaves the holders as they are.
    if (!kind)
        return;
    auto embed = [surface, &where](PlayerContainer *preview) {
        preview->EmbedWithin(surface, where.x(), where.y(), where.width(), where.height());
    };
    // The two movie containers start alike once their source is set.
    auto startMovie = [&](MovieContainer *preview) {
        preview->IsPreview = true;
        preview->MovieStatus = MovieContainer::NotStarted;
        preview->Volume = volume;
        embed(preview);
        preview->StatusCheckTimer()->setMode(ModeTimer::Multiple);
    };
    switch (*kind) {
    case SegmentKind::OwnFile: {
        auto *preview = new FileContainer;
        // Each container is held before it is set up, so its end signal is already connected when
        // its timer starts.
        hold(preview);
        preview->FilePath = source;
        startMovie(preview);
        break;
    }
    case SegmentKind::Education:
    case SegmentKind::Service: {
        auto *preview = new ZEKUContainer;
        hold(preview);
        // Greetings and promotions come from the marketing folder.
        preview->Marketing = *kind == SegmentKind::Service;
        preview->VideoID = source;
        startMovie(preview);
        break;
    }
    case SegmentKind::YouTube: {
        auto *preview = new YouTubeContainer;
        hold(preview);
        // The YouTube preview gets the preview flag, source and volume but no status reset, and
        // its reposition timer runs once.
        preview->IsPreview = true;
        preview->VideoID = source;
        preview->Volume = volume;
        embed(preview);
        preview->RepositionTimer()->setMode(ModeTimer::Single);
        break;
    }
    }
}

void SegmentPreview::setServiceVolume(int value)
{
    // A service preview that has ended by itself may still be held; its
    // player is no longer its own to set.
    if (ZEKUPlayer && !ZEKUPlayer->isClosed()) {
        // playerVolume converts the slider value for the player; Volume keeps the slider value
        // itself for a start that has not yet happened.
        ZEKUPlayer->MoviePlayer1()->setVolume(MovieContainer::playerVolume(value));
        ZEKUPlayer->Volume = value;
    }
}
