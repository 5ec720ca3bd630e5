#pragma once
// Qt's own dialogs (files, printing, page setup, standard buttons) in Czech.
class QString;
class QCoreApplication;

// Loads Qt's Czech translations when installed; false when none was found.
bool InstallCzechTranslations(QCoreApplication& app);

// Qt keeps what its dialogs remember (the last folder of the file dialog) in this folder,
// not in the user's configuration folder.
void KeepQtSettingsIn(const QString& dir);
