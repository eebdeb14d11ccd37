/*
 * Builds the refusal for a paste in two sentences: what the clipboard held, then what the command
 * accepts. The parser's verdict picks the first sentence, and the second is the same for each
 * refusal. Text from the clipboard passes through quoted(), which bounds its length.
 */
#include "ui/PasteMessage.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("PasteMessage", text); }

QString colours(std::size_t count) {
    return count == 1 ? tr("1 colour") : tr("%1 colours").arg(count);
}

// A word long enough to fill the box is cut, so that the message stays short.
QString quoted(const std::string& word) {
    // Counted in UTF-16 units, with the ellipsis included: a 30-letter word keeps 23 letters plus
    // the ellipsis, 24 in all. If the unit at index 22 opens a surrogate pair, 22 units are kept,
    // as its other half would be cut off.
    constexpr qsizetype longest = 24;
    QString shown = QString::fromStdString(word);
    if (shown.size() > longest) {
        // Not between the two halves of a character beyond the first 65536.
        const qsizetype kept = shown.at(longest - 2).isHighSurrogate() ? longest - 2 : longest - 1;
        shown = shown.left(kept) + QChar(0x2026);
    }
    return QChar(0x201C) + shown + QChar(0x201D);
}

}  // namespace

QString pasteRefusal(const QString& text, const tesvel::ColourText& pasted) {
    using Problem = tesvel::ColourText::Problem;
    QString found;
    switch (pasted.problem) {
        // Returns before the closing sentence is added, so an empty string means there is nothing
        // to refuse.
        case Problem::None:
            return {};
        case Problem::NoColours:
            // Text of nothing but spaces or line breaks counts as no text.
            found = text.trimmed().isEmpty() ? tr("The clipboard holds no text.")
                                             : tr("The clipboard holds no colours.");
            break;
        case Problem::WrongCount:
            found = tr("The clipboard holds %1.").arg(colours(pasted.found));
            break;
        case Problem::NotAColour:
            found = tr("The clipboard holds %1, which is not a colour.").arg(quoted(pasted.word));
            break;
        case Problem::Transparent:
            found =
                pasted.word.ends_with("00")
                    ? tr("The clipboard holds %1, which is transparent.").arg(quoted(pasted.word))
                    : tr("The clipboard holds %1, which is partly transparent.")
                          .arg(quoted(pasted.word));
            break;
    }
    return found + QLatin1Char(' ') +
           tr("Paste Colours wants nine colours in reading order, or a tile's four, each as "
              "#rrggbb, rrggbb or #rgb.");
}
