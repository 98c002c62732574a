// The Qt file dialogs in Russian whatever the system's language: the
// dialog's own texts come from Qt's translations, and its size and date
// columns, which Qt formats in the system's locale, are formatted here.
#pragma once

#include <QString>

class QFileDialog;

namespace tavrin::gui {

// "512 байт", "7,25 КБ", "1,50 МБ".
QString russianFileSize(qint64 bytes);

// Gives `dialog` the Russian size and date columns; on a system whose
// locale is not Russian the dialog is Qt's own rather than the system's,
// which would speak the system's language.
void makeRussian(QFileDialog& dialog);

}  // namespace tavrin::gui
