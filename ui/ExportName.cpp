#include "ui/ExportName.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A zero-width space: a place where a line may break, and nothing to see.
constexpr QChar Break(0x200B);
// Well under the narrowest width a message box gives its text.
constexpr int LongestRun = 24;

}  // namespace

QString exportTarget(const QString& typed, const QString& folder) {
    if (typed.isEmpty()) {
        return {};
    }
    QString name = typed;
    if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/"))) {
        name = QDir::homePath() + QLatin1Char('/') + name.mid(2);
    }
    name = QDir(folder).absoluteFilePath(name);
    const QFileInfo file(name);
    if (!file.fileName().isEmpty() && file.suffix().isEmpty()) {
        name += QLatin1String(".png");
    }
    return name;
}

QString breakable(const QString& message) {
    QString wrapped;
    wrapped.reserve(message.size() + message.size() / LongestRun + 8);
    int run = 0;
    for (const QChar c : message) {
        wrapped += c;
        run = c.isSpace() ? 0 : run + 1;
        if (c == u'/' || run == LongestRun) {
            wrapped += Break;
            run = 0;
        }
    }
    return wrapped;
}
