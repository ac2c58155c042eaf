#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace Labels {

// A line of plain text on a window, in the given colour: one line, no word
// wrap, never selected or focused, centred vertically in its rectangle.
QLabel *make(QWidget *parent, const char *name, const QString &text, const QRect &geometry, const QColor &colour,
             Qt::Alignment horizontal = Qt::AlignLeft);

} // namespace Labels
