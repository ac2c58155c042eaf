#pragma once

#include <QWidget>

// The full-screen window that plays the playlist in an endless loop.
class BackdropWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BackdropWindow(QWidget *parent = nullptr);
};
