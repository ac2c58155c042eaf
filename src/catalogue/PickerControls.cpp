/*
 * Factories for the picker's controls. Each one creates the widget as a child of the window, takes
 * its object name from the Latin-1 name and places it at a fixed pixel rectangle, then applies the
 * settings that kind of control needs.
 */
#include "PickerControls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "base/Labels.h"
#include "base/ProgressWheel.h"

namespace PickerControls {

QLabel *label(QWidget *window, const char *name, const QString &text, const QRect &where)
{
    return Labels::make(window, name, text, where, Qt::black);
}

QPushButton *button(QWidget *window, const char *name, const QString &text, const QRect &where)
{
    auto *button = new QPushButton(text, window);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
    // With auto-default off, a focused button does not take Return; only the button made the
    // window's default does.
    button->setAutoDefault(false);
    return button;
}

QLineEdit *textField(QWidget *window, const char *name, const QRect &where, int maxLength)
{
    auto *field = new QLineEdit(window);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(where);
    field->setFrame(true);
    field->setEchoMode(QLineEdit::Normal);
    field->setMaxLength(maxLength);
    return field;
}

QComboBox *popupMenu(QWidget *window, const char *name, const QRect &where)
{
    auto *popup = new QComboBox(window);
    popup->setObjectName(QString::fromLatin1(name));
    popup->setGeometry(where);
    // The popup starts disabled, and the caller enables it once it has filled the rows.
    popup->setEnabled(false);
    return popup;
}

ProgressWheel *progressWheel(QWidget *window, const char *name, const QRect &where)
{
    auto *wheel = new ProgressWheel(window);
    wheel->setObjectName(QString::fromLatin1(name));
    wheel->setGeometry(where);
    return wheel;
}

} // namespace PickerControls
