#pragma once

#include <QPushButton>

// A push button that Enter presses while it has the keyboard focus, as Space does. Whether it
// is a form's default button is a separate matter, left to its form definition.
class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget* parent = nullptr) : QPushButton(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
