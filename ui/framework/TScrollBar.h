#pragma once

#include <QScrollBar>

// A horizontal scroll bar from 0 to 100 in steps of 1 unless its form definition says otherwise,
// reached with the Tab key. Change is raised after every change of the position, and only then.
class TScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit TScrollBar(QWidget* parent = nullptr);

    int Position() const { return value(); }

signals:
    void Change(QObject* Sender);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
