#pragma once

#include <QWidget>

class ZEKUContainer : public QWidget
{
    Q_OBJECT
public:
    explicit ZEKUContainer(QWidget *parent = nullptr);
};
