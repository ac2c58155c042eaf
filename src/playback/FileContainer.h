#pragma once

#include <QWidget>

class FileContainer : public QWidget
{
    Q_OBJECT
public:
    explicit FileContainer(QWidget *parent = nullptr);
};
