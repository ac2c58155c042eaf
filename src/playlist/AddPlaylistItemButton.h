#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>

// One of the sidebar's add-item buttons: its picture, and a lilac tint over
// the whole button while the pointer is over it. Never takes the keyboard
// focus; where the picture does not cover it, the window shows through.
class AddPlaylistItemButton : public QWidget
{
    Q_OBJECT
public:
    explicit AddPlaylistItemButton(QWidget *parent = nullptr);

    void setIcon(const QPixmap &icon);
    QPixmap icon() const { return Icon; }
    bool hover() const { return Hover; }

    // The tint drawn while hovered: RGB(166, 153, 193) at opacity 50 of 255.
    static QColor hoverTint();

    bool Hover = false;
    QPixmap Icon;
    bool mDown = false; // kept for the owner; the button itself never uses it

signals:
    // Raised once, when the button is first shown: the owner sets the icon.
    void Open();
    // A press of the left button, on the press itself.
    void MouseDown(const QPoint &position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setHover(bool hover);
    bool mOpened = false;
};
