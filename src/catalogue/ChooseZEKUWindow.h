#pragma once

#include "VideoSelectorWindow.h"

// The patient-education picker: the service's education catalogue; OK adds a
// row of kind "1".
class ChooseZEKUWindow : public VideoSelectorWindow
{
    Q_OBJECT
public:
    explicit ChooseZEKUWindow(QWidget *parent = nullptr);
    static Variant variant();
};
