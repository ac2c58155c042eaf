#include "ChooseGreetingWindow.h"

ChooseGreetingWindow::ChooseGreetingWindow(QWidget *parent) : VideoSelectorWindow(variant(), parent) {}

VideoSelectorWindow::Variant ChooseGreetingWindow::variant()
{
    return {QStringLiteral("Choose a holiday greeting:"), QStringLiteral("/api/list-greeting"), QStringLiteral("3")};
}
