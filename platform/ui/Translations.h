#pragma once
// Qt's own dialogs (files, printing, page setup, standard buttons) in Czech.
class QString;
class QCoreApplication;

// Sets the Czech locale as the default of every widget and loads Qt's Czech translations
// when installed; false when none was found.
bool InstallCzechTranslations(QCoreApplication& app);

// Qt's file chooser writes its dates in the system's locale, which Qt reads from the
// environment once: called before the application object, this makes that locale's dates
// Czech and leaves every other category as the user has it.
void UseCzechSystemDates();

// Qt's file chooser ("Tisk do souboru", "Exportovat do", ...) wide enough for its columns:
// size, type and date fit their texts, the name takes the rest. Installed once.
void InstallFileDialogFit(QCoreApplication& app);

// Qt keeps what its dialogs remember (the last folder of the file dialog) in this folder,
// not in the user's configuration folder.
void KeepQtSettingsIn(const QString& dir);
