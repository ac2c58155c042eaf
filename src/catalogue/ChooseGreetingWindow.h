#pragma once

#include "VideoSelectorWindow.h"

// The greeting picker: the service's greeting catalogue; OK adds a row of
// kind "3", the kind greetings share with promotions.
class ChooseGreetingWindow : public VideoSelectorWindow
{
    Q_OBJECT
public:
    explicit ChooseGreetingWindow(QWidget *parent = nullptr);
    static Variant variant();
};
