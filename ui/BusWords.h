#pragma once

#include <QDBusError>
#include <QString>

// The bus's own words for an error, for a box's details: its name, then its message.
QString busDetails(const QDBusError& error);

// A sentence, such as a service's own message, as a phrase to follow a colon: trimmed, without
// its full stop.
QString asPhrase(const QString& sentence);
