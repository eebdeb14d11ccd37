#pragma once

#include <QString>

class ExportJob;
class QProgressDialog;
class QWidget;

// The progress of an export, shown over `parent` only once it takes a while, titled as the
// parent is and with a Cancel that cancels `job`. It stays until its owner deletes it.
QProgressDialog* exportProgress(QWidget* parent, const QString& label, ExportJob* job);
