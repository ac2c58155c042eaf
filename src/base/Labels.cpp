/*
 * Builds a fixed-geometry, single-line, plain-text label with no text selection or focus, coloured
 * through the palette's WindowText role.
 */
#include "Labels.h"

#include <QLabel>

namespace Labels {

QLabel *make(QWidget *parent, const char *name, const QString &text, const QRect &geometry, const QColor &colour,
             Qt::Alignment horizontal)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    // Only the horizontal bits of the passed alignment survive; vertical centring is added
    // regardless.
    label->setAlignment((horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFocusPolicy(Qt::NoFocus);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace Labels
