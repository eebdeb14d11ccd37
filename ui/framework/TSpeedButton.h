#pragma once

#include <QToolButton>

// A command button that takes no keyboard focus, raises Click when the mouse button is released
// over it, and shows its Hint as a tooltip only where ShowHint is on.
class TSpeedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE setShowHint)

public:
    explicit TSpeedButton(QWidget* parent = nullptr);

    QString Hint() const { return hint_; }
    void setHint(const QString& hint);
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool show);

signals:
    void Click(QObject* Sender);

private:
    void updateToolTip();

    QString hint_;
    bool showHint_ = false;
};
