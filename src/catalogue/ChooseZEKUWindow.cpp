/*
 * Gives the shared selector window its education label, catalogue path and row kind; all other
 * behaviour comes from that window.
 */
#include "ChooseZEKUWindow.h"

#include "playback/SegmentSource.h"

ChooseZEKUWindow::ChooseZEKUWindow(QWidget *parent) : VideoSelectorWindow(variant(), parent) {}

VideoSelectorWindow::Variant ChooseZEKUWindow::variant()
{
    return {QStringLiteral("Choose a patient education video:"), QStringLiteral("/api/list-edu"), kindText(SegmentKind::Education)};
}
