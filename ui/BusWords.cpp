/*
 * Shapes error text for messages; an error without a message gives its name alone.
 */
#include "ui/BusWords.h"

QString busDetails(const QDBusError& error) {
    return error.message().isEmpty() ? error.name()
                                     : error.name() + QStringLiteral(": ") + error.message();
}

QString asPhrase(const QString& sentence) {
    QString text = sentence.trimmed();
    if (text.endsWith(u'.')) {
        // Drops one stop only: "Busy.." becomes "Busy.".
        text.chop(1);
    }
    return text;
}
