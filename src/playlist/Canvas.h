#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

// A plain drawing area of a window: its backdrop picture at natural size in
// the top-left corner, then whatever its paint handler draws. It is
// transparent (the window shows through where nothing is drawn) and never
// takes the keyboard focus.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    void setBackdrop(const QPixmap &picture);
    QPixmap backdrop() const { return mBackdrop; }

    std::function<void(QPainter &painter)> paintHandler;

signals:
    // A mouse button went down, with the point and the modifier keys held.
    void MouseDown(const QPoint &position, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap mBackdrop;
};
