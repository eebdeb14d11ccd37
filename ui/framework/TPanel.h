#pragma once

#include "generation/ColorValue.h"

#include <QWidget>

#include <optional>

// A bevelled rectangle filled with its colour, showing its caption, with a click event.
// Without a colour of its own it shows the button face.
class TPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE setColor)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(BevelKind BevelInner READ BevelInner WRITE setBevelInner)
    Q_PROPERTY(BevelKind BevelOuter READ BevelOuter WRITE setBevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)

public:
    enum BevelKind { bvNone, bvLowered, bvRaised };
    Q_ENUM(BevelKind)

    explicit TPanel(QWidget* parent = nullptr);

    tesvel::ColorValue Color() const;
    // Stores and repaints only when the colour changes.
    void setColor(tesvel::ColorValue color);

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);

    BevelKind BevelInner() const { return bevelInner_; }
    void setBevelInner(BevelKind bevel);
    BevelKind BevelOuter() const { return bevelOuter_; }
    void setBevelOuter(BevelKind bevel);
    int BevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int width);

signals:
    void Click(QObject* Sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<tesvel::ColorValue> color_;
    QString caption_;
    BevelKind bevelInner_ = bvNone;
    BevelKind bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    bool pressed_ = false;
};
