#pragma once
// Who may read the files the program creates: the owner alone, or the owner's group where
// several local users share one data directory. Applied once per process as its file mask.
#include <QString>

namespace fileaccess {

enum class Sharing { Owner, Group };

// Sets the process's file mask: new files 0600 and folders 0700, or 0660 and 0770.
void Apply(Sharing sharing);
Sharing Current();
// Mode of a file the program creates itself with an explicit mode (0600 or 0660).
int FileMode();

// Czech text of a failed file operation's system error (errno).
QString SystemErrorText(int error);

} // namespace fileaccess
