/*
 * Turns Return and keypad Enter into a click; other keys keep QPushButton's handling.
 */
#include "ui/framework/TButton.h"

#include <QKeyEvent>

void TButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}
