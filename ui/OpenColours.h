#pragma once

#include "formats/RecipeFile.h"

#include <QString>

class QWidget;

// Asks for a PNG whose colours to open, in the platform's file chooser where it has one; an
// empty name where none is chosen.
QString chooseColoursFile(QWidget* parent);

// What Open Colours says when the file gives no colours: which file, and why, in one sentence
// or two.
QString openRefusal(const QString& path, const tesvel::formats::RecipeRead& read);

// The same for a dropped or copied address that names no file on this computer.
QString notALocalFile(const QString& address);
