#pragma once

#include <QPixmap>
#include <QWidget>

// A plain drawing area of a window: its backdrop picture at natural size in
// the top-left corner, then what a subclass or its Paint event draws. It is
// transparent (the window shows through where nothing is drawn) and never
// takes the keyboard focus.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    void setBackdrop(const QPixmap &picture);
    QPixmap backdrop() const { return mBackdrop; }

signals:
    // Raised while the canvas paints, after its backdrop picture.
    void Paint(QPainter &painter);

    // A mouse button went down, with the point and the modifier keys held.
    void MouseDown(const QPoint &position, Qt::KeyboardModifiers modifiers);

protected:
    // What a subclass draws over the backdrop picture.
    virtual void paintContent(QPainter &) {}
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap mBackdrop;
};
