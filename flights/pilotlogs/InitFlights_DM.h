#pragma once
// The entry of a member's starting flight totals (the "P" rows of ScNal and DtNal) on a
// connection of its own ("Secondary" on the current year's directory), so that they are
// stored in a transaction apart from the person dialog's.
#include <QObject>
#include <QString>

class TDataSource;
class TField;
class TTable;
class TTableCopy;
namespace engine { class Database; class Engine; }

inline constexpr char SInitFlightsKindNotEditable[] = "Nálet druhu nelze editovat";
inline constexpr char SInitFlightsKindUpdate[] = "Chyba při aktualizaci náletu na druhu";

class TDM_InitFlights : public QObject {
    Q_OBJECT
public:
    // The person's rows on a new connection to the directory of yearDatabase.
    TDM_InitFlights(engine::Engine* engine, const QString& yearDatabase, const QString& indx, QObject* owner = nullptr);
    ~TDM_InitFlights() override;

    static inline const QString DatabaseName = QStringLiteral("Secondary");
    TTableCopy *T_ScNal, *T_DtNal;
    TDataSource *DS_ScNal, *DS_DtNal;
    TTable *T_DruhyLtd, *T_TypyLtd;
    QString Indx;

    engine::Database& Database() const;
    void StartTransaction();
    // Posts the kind row and commits.
    void Commit();
    void Rollback();

    // A new "P" row of a kind still to be chosen, or the row of that kind in edit.
    void NewKind();
    void EditKind(int kind, int kindCreated);
    void SetKind(int kind, int kindCreated);
    bool IsNewKind() const;
    // Writes a pending kind row and puts it back into edit.
    void PostKind();
    // The kind row and its type rows deleted (the types first).
    void DeleteKind(int kind, int kindCreated);

    void InsertType();
    void EditType();
    void SetType(int type, int typeCreated);
    void PostType();
    void CancelType();
    void DeleteType();
    // The kind row's Solo, Dvoji, DruhyPilot and PoslStart from its type rows.
    void UpdateKindFromTypes();

private:
    engine::Engine* Eng;
    bool Opened = false;
};
