/*
 * Sets up the shared video picker for greetings: its prompt, the catalogue path it lists and the
 * kind text of the row OK adds.
 */
#include "ChooseGreetingWindow.h"

#include "playback/SegmentSource.h"

ChooseGreetingWindow::ChooseGreetingWindow(QWidget *parent) : VideoSelectorWindow(variant(), parent) {}

VideoSelectorWindow::Variant ChooseGreetingWindow::variant()
{
    return {QStringLiteral("Choose a holiday greeting:"), QStringLiteral("/api/list-greeting"), kindText(SegmentKind::Service)};
}
