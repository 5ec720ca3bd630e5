#pragma once
// Qt's own dialogs (files, printing, page setup, standard buttons) in Czech.
class QString;
class QCoreApplication;

// Sets the Czech locale as the default of every widget and loads Qt's Czech translations
// when installed; false when none was found.
bool InstallCzechTranslations(QCoreApplication& app);

// Qt keeps what its dialogs remember (the last folder of the file dialog) in this folder,
// not in the user's configuration folder.
void KeepQtSettingsIn(const QString& dir);
