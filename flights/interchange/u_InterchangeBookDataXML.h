#pragma once
// The XML interchange of the motor and glider books between clubs: the exchanged fields of
// each book, the text forms of their values (never the process locale) and the base of the
// export and the import, which holds a book module and the organisation list.
#include "platform/data/Currency.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TDM_Kniha;
class TDM_NabOrganizace;
namespace engine { class Engine; }

// Text forms: "dd.mm.yyyy"; decimal comma in the shortest form (1250, 12,5); "T"/"F".
QString XmlDateText(const QDate& date);
bool XmlDateFromText(const QString& text, QDate& out);
QString XmlAmountText(const Currency& amount);
bool XmlAmountFromText(const QString& text, Currency& out);
QString XmlBoolText(bool value);
// "T"/"F" in either case, or a number (not zero is true).
bool XmlBoolFromText(const QString& text, bool& out);

struct TRelevantField {
    QString SourceField; // the list query's column: the element name and what the export writes
    QString TargetField; // the book table's field the import writes
    bool CheckChange = false;
    QString DefaultValue; // written into a new flight before the elements
    std::function<QString(const QVariant&)> OnExportValue;
    std::function<QVariant(const QString&)> OnImportValue;
};
using TArrRelavantFields = QList<TRelevantField>;

void FillKnihaFieldTable(TArrRelavantFields& fields);
void FillMoknFieldTable(TArrRelavantFields& fields);
void FillPlKnFieldTable(TArrRelavantFields& fields);

// The first character of text that an XML file cannot hold (a control character, a lone
// surrogate, U+FFFE, U+FFFF), -1 when there is none.
int XmlUncarriedCharacter(const QString& text);

// One exchanged value of a flight.
struct TXmlFlightValue {
    QString Name;
    QString Text;
    bool CData = false;
};
using TXmlFlight = QList<TXmlFlightValue>;

// The interchange document, built whole in memory and then written.
class TBookDocumentXML {
public:
    void NewDocument(const QString& organizationId);
    void AppendFlight(TXmlFlight flight) { Flights << std::move(flight); }
    const QList<TXmlFlight>& GetFlights() const { return Flights; }
    QString OrganizationID() const { return OrgId; }
    QByteArray ToBytes() const; // UTF-8 with its declaration
    // Written to a temporary file and renamed over the target: a failure leaves no file.
    // The bytes are read back by the import's reader first: a value it would read otherwise
    // writes nothing.
    void SaveToFile(const QString& fileName) const;

private:
    void CheckReadBack(const QString& fileName, const QByteArray& bytes) const;
    QString OrgId;
    QList<TXmlFlight> Flights;
};

class TCustomBookManager {
public:
    // glider: the glider book, else the motor book; engine: the session (none: the process's).
    // book: the book module to use (none: a plain motor or glider book).
    TCustomBookManager(bool glider, engine::Engine* engine, std::unique_ptr<TDM_Kniha> book = nullptr);
    virtual ~TCustomBookManager();
    TDM_Kniha* GetBook() const { return Book.get(); }
    bool IsGlider() const { return Glider; }
    const TArrRelavantFields& Fields() const { return FieldTable; }
    // The own organisation's number for flights performed at home.
    QString OwnICO;

    // Empty: the own organisation's number; else the organisation's IČO.
    QString OrganizationToICO(const QVariant& account);
    // The organisation account of the number.
    QVariant ICOToOrganization(const QString& ico);

protected:
    virtual void OpenBook();
    std::unique_ptr<TDM_Kniha> Book;
    std::unique_ptr<TDM_NabOrganizace> Organizations;
    TArrRelavantFields FieldTable;
    bool Glider;
};
