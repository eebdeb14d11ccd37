#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

// A form: a top-level window shown normally or modally. Its stored settings come from its form
// definition through the properties below.
class TForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QPoint Position READ pos WRITE setPosition)
    Q_PROPERTY(QString FontName READ FontName WRITE setFontName)
    Q_PROPERTY(int FontHeight READ FontHeight WRITE setFontHeight)
    Q_PROPERTY(BorderStyleKind BorderStyle READ BorderStyle WRITE setBorderStyle)

public:
    enum BorderStyleKind { bsSizeable, bsDialog };
    Q_ENUM(BorderStyleKind)

    enum ModalResultKind { mrNone = 0, mrOk = 1, mrCancel = 2 };

    explicit TForm(QWidget* parent = nullptr);

    void setPosition(const QPoint& position) { move(position); }

    QString FontName() const { return font().family(); }
    void setFontName(const QString& family);

    // Negative: the character height in pixels, as the form definitions store it.
    int FontHeight() const { return -font().pixelSize(); }
    void setFontHeight(int height);

    BorderStyleKind BorderStyle() const { return borderStyle_; }
    // bsDialog: a fixed-size dialog frame at the current size.
    void setBorderStyle(BorderStyleKind style);

    // Shows the form modally until it closes: mrOk when accepted, mrCancel otherwise.
    int ShowModal();

signals:
    // Raised each time the form is shown, before the user can act on it.
    void Activate(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    BorderStyleKind borderStyle_ = bsSizeable;
};
