#pragma once

#include <QWidget>

class EULAWindow : public QWidget
{
    Q_OBJECT
public:
    explicit EULAWindow(QWidget *parent = nullptr);
};
