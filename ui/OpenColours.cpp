/*
 * Holds the dialog and the wording for opening a picture's colours: one function yields a path,
 * the others turn a failure into sentences for the user. No file is read here. The reader's result
 * comes in from outside and must belong to the path given with it, since the sentence joins the
 * two.
 */
#include "ui/OpenColours.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include <cstring>

namespace {

// Translations are looked up under this context name; under another name the lookup finds nothing
// and the English source text is shown.
QString tr(const char* text) { return QCoreApplication::translate("OpenColours", text); }

}  // namespace

QString chooseColoursFile(QWidget* parent) {
    QFileDialog chooser(parent, tr("Open Colours"),
                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setNameFilters({tr("PNG images (*.png *.PNG)"), tr("All files (*)")});
    // The list is tested as well as the answer because constFirst() on an empty list is undefined.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return {};
    }
    return chooser.selectedFiles().constFirst();
}

QString openRefusal(const QString& path, const tesvel::formats::RecipeRead& read) {
    using Problem = tesvel::formats::RecipeRead::Problem;
    const QString name = QDir::toNativeSeparators(path);
    const QString wanted = tr("Open a PNG that Tesvel wrote: it keeps its colours.");
    // There is no default case, so a compiler that checks enum switches can point out a new
    // Problem without a sentence.
    switch (read.problem) {
        case Problem::None:
            return {};
        case Problem::CannotOpen:
            // Both values go into one arg() call, so a file named "a%2.png" keeps its "%2";
            // chained calls would put the reason inside the name.
            return tr("Cannot open %1: %2.")
                .arg(name, QString::fromLocal8Bit(std::strerror(read.error)));
        case Problem::ReadError:
            return tr("Cannot read %1: %2.")
                .arg(name, QString::fromLocal8Bit(std::strerror(read.error)));
        case Problem::NotAFile:
            return tr("%1 is not a file.").arg(name) + QLatin1Char(' ') + wanted;
        case Problem::Bmp:
            return tr("%1 is a BMP image, which keeps no colours.").arg(name) + QLatin1Char(' ') +
                   wanted;
        case Problem::NotPng:
            return tr("%1 is not a PNG image.").arg(name) + QLatin1Char(' ') + wanted;
        case Problem::NoRecipe:
            return tr("%1 is a PNG image without Tesvel's colours.").arg(name) + QLatin1Char(' ') +
                   wanted;
        case Problem::Damaged:
            return tr("%1 is damaged before its image data.").arg(name);
        case Problem::TooLarge:
            return tr("%1 holds more before its image data than a PNG of Tesvel's.").arg(name);
        case Problem::NotARecipe:
            return tr("The colours in %1 are not a size and nine colours.").arg(name);
    }
    return {};
}

QString notALocalFile(const QString& address) {
    return tr("%1 is not a file on this computer.").arg(address);
}
