#pragma once
// The table inventory: groups of tables by directory (the year directories, the central
// directory, the workstation's settings), each group listing the tables of its directory's
// engine file when it is made.
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class TSurvey;
class TSurveyedGroup;

class TSurveyedTable : public QObject {
    Q_OBJECT
public:
    // A table belongs to a group (the type allows no other owner).
    TSurveyedTable(TSurveyedGroup& group, const QString& fileName);
    QString FileName() const { return Name; }
    TSurveyedGroup& Group() const;
    // The group's directory + separator + the table's name.
    QString GetFullPath() const;

private:
    QString Name;
};

class TSurveyedGroup : public QObject {
    Q_OBJECT
public:
    enum { YearDirectory = 0, OtherDirectory = 1 };
    // A group belongs to an inventory; its tables are listed at once (none without a file; a
    // file that does not open lists the tables of its schema's copy, else the program's own).
    TSurveyedGroup(TSurvey& survey, const QString& path, const QString& caption, int flag);
    QString Path() const { return DirPath; }
    QString Caption() const { return Title; }
    int Flag() const { return GroupFlag; }
    const QList<TSurveyedTable*>& Tables() const { return TableList; }
    int Count() const { return int(TableList.size()); }
    // By name, without regard to letter case; nullptr when absent.
    TSurveyedTable* FindTable(const QString& fileName) const;

private:
    QString DirPath;
    QString Title;
    int GroupFlag;
    QList<TSurveyedTable*> TableList;
};

class TSurvey : public QObject {
    Q_OBJECT
public:
    explicit TSurvey(QObject* owner = nullptr) : QObject(owner) {}
    TSurveyedGroup* AddGroup(const QString& path, const QString& caption, int flag);
    const QList<TSurveyedGroup*>& Groups() const { return GroupList; }
    // Tables of all groups.
    int Count() const;
    // The running counter: after ForEachGroup the tables of the groups visited so far, in
    // ForEachTable the table's ordinal (1 for the first).
    int Counter() const { return Running; }
    void ForEachGroup(const std::function<void(TSurveyedGroup&)>& callback);
    void ForEachTable(const std::function<void(TSurveyedTable&)>& callback);
    // The first group of that caption (exact), nullptr when none.
    TSurveyedGroup* FindGroup(const QString& caption) const;

private:
    QList<TSurveyedGroup*> GroupList;
    int Running = 0;
};

// The application-wide inventory, made on first use; FreeSurvey destroys it.
TSurvey* GetSurvey();
void FreeSurvey();
