#pragma once

#include <QWidget>

class YouTubeContainer : public QWidget
{
    Q_OBJECT
public:
    explicit YouTubeContainer(QWidget *parent = nullptr);
};
