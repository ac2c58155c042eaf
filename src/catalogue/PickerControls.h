#pragma once

#include <QRect>
#include <QString>

class ProgressWheel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The plain controls the pickers make, each named and placed in the
// window's pixels.
namespace PickerControls {
// One line of black text, left aligned, never selectable.
QLabel *label(QWidget *window, const char *name, const QString &text, const QRect &where);
// A push button that Return presses only when it is the window's default.
QPushButton *button(QWidget *window, const char *name, const QString &text, const QRect &where);
// A bordered one-line text field, empty, for plain text (no input mask, no
// password echo) of at most maxLength characters.
QLineEdit *textField(QWidget *window, const char *name, const QRect &where, int maxLength);
// A popup menu with no rows, off until its rows are in.
QComboBox *popupMenu(QWidget *window, const char *name, const QRect &where);
// The wheel that turns while the picker waits for the service.
ProgressWheel *progressWheel(QWidget *window, const char *name, const QRect &where);
} // namespace PickerControls
