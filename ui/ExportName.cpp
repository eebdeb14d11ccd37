#include "ui/ExportName.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// A zero-width space: a place where a line may break, and nothing to see.
constexpr QChar Break(0x200B);
// Well under the narrowest width a message box gives its text.
constexpr int LongestRun = 24;

// Endings of pictures in formats that are not written: refused rather than given ".png", as
// the person meant another format.
const QStringList OtherPictureEndings{
    QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("tif"),
    QStringLiteral("tiff"), QStringLiteral("webp"), QStringLiteral("avif"), QStringLiteral("heic"),
    QStringLiteral("jxl"),  QStringLiteral("svg"),  QStringLiteral("ico")};

bool keepsItsEnding(const QString& fileName) {
    const QString ending = QFileInfo(fileName).suffix();
    return ending.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0 ||
           ending.compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0 ||
           OtherPictureEndings.contains(ending, Qt::CaseInsensitive);
}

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
    if (file.fileName().isEmpty() || file.isDir() || keepsItsEnding(file.fileName())) {
        return name;
    }
    // "wall." has its dot already.
    return name + (name.endsWith(u'.') ? QLatin1String("png") : QLatin1String(".png"));
}

bool namesFolder(const QString& target) {
    return target.endsWith(u'/') || QFileInfo(target).isDir();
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
