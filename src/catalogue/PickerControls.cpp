#include "PickerControls.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace PickerControls {

QLabel *label(QWidget *window, const char *name, const QString &text, const QRect &where)
{
    auto *label = new QLabel(text, window);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(where);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

QPushButton *button(QWidget *window, const char *name, const QString &text, const QRect &where)
{
    auto *button = new QPushButton(text, window);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
    button->setAutoDefault(false);
    return button;
}

} // namespace PickerControls
