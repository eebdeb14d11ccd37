#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

// One box at a time beside a window, which it does not block: a newer notice replaces the one
// still open, and a closed one is gone. Its text can be selected, to copy a command from it.
class Notice {
public:
    explicit Notice(QWidget* window) : window_(window) {}

    void show(QMessageBox::Icon icon, const QString& text, const QString& details = {});

private:
    QWidget* window_;
    QPointer<QMessageBox> box_;
};
