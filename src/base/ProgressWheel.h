#pragma once

#include <QTimer>
#include <QWidget>

// The small spinning wheel of a window that waits for the network.
class ProgressWheel : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget *parent = nullptr);
    int step() const { return mStep; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static constexpr int kSpokes = 12;
    QTimer mTimer;
    int mStep = 0;
};
