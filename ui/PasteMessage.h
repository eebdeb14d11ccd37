#pragma once

#include "generation/ColourText.h"

#include <QString>

// What Paste Colours says when the clipboard's text gives no seeds: what it found, then what it
// wants. `text` is the clipboard's text; `pasted` what the parser made of it.
QString pasteRefusal(const QString& text, const tesvel::ColourText& pasted);
