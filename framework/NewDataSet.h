#pragma once
// A new data directory with the data set that comes with the program, and a workstation
// prepared to work on it.
#include <QString>
#include <functional>

QString GeneratePassword();

// Creates <dir>\Net, <dir>\data\Podpora with the central tables (period 1 of this year,
// the basic user 1 with the password, full rights, access objects, version, templates)
// and <dir>\data\ROK.001 with every registered year table. An empty password is generated.
// Returns the administrator's password. Refuses a directory that already holds data.
// Files and folders are made with the process's file sharing (platform/registry/FileAccess.h).
// A directory "pg:<server>" is a database on that server (its directories are schemas).
QString CreateDataDirectory(const QString& dir, const QString& adminPassword);

// Copies a data directory into another, from a folder to a server or back ("pg:<server>"):
// every directory below "data" with its tables (keys, indexes, links, checks) and rows.
// Refuses, before writing anything, a target that holds data. Returns the rows copied.
int64_t MigrateDataDirectory(const QString& from, const QString& to,
                             const std::function<void(const QString& dir)>& progress = {});

// The program folder's "Nastaveni" (saved layouts), "Temp" and "Priv", and the machine
// settings "RootDataDir", "Organization" and "FirstOpenDate" where they are still empty;
// pointHere: "RootDataDir" names dataDir whatever it held (a computer joins or moves there).
void PrepareWorkstation(const QString& programDir, const QString& dataDir, const QString& organisation,
                        bool pointHere = false);
