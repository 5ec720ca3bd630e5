#pragma once
// Bank and cash statements of the outside accounting program: an XML file with the root
// "MoneyData", or a dBASE or Paradox table of documents. A reader reads and checks the
// whole file before anything is staged; every fault is an exception whose Czech text
// names the file (and the document) and what is wrong.
#include "platform/data/Currency.h"
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

// One document of a statement.
struct TStatementDocument {
    QString Number;       // CisDokl
    QDate Date;           // booking date
    Currency Amount;      // Celkem
    bool Expense = false; // Vydej
    QString Description;  // Popis
    QString Counterparty; // AdNazev
    int VatRate = -1;     // -1: the book's default rate
};

// Largest statement file read (bytes).
inline constexpr qint64 StatementFileLimit = 64LL * 1024 * 1024;

// By the extension, compared in lower case: ".xml", ".dbf", ".db"; any other raises
// "Neznámá přípona souboru .txt" with the extension as written. bank: the list
// "SeznamBankDokl" of an XML file, else "SeznamPokDokl".
QList<TStatementDocument> ReadStatementFile(const QString& path, bool bank);
QList<TStatementDocument> ReadMoneyDataXml(const QString& path, bool bank);
QList<TStatementDocument> ReadDbaseStatement(const QString& path);
QList<TStatementDocument> ReadParadoxStatement(const QString& path);
// Whether a Paradox table's header is checked against the file before the library reads
// it; only a test turns it off, to meet the library's own bounded reading.
inline bool CheckParadoxHeaders = true;
// The library's reading of one table ends in a refusal after this long.
inline constexpr int ParadoxReadLimitMs = 10000;

// An XML element with its text and child elements (whitespace between elements dropped).
struct TXmlNode {
    QString Name;
    QString Text; // trimmed
    QString Raw;  // the text as written
    QList<TXmlNode> Children;
    QHash<QString, QString> Attributes;
    const TXmlNode* Child(const char* name) const
    {
        for (const TXmlNode& c : Children)
            if (c.Name == QLatin1String(name)) return &c;
        return nullptr;
    }
};
// Reads an XML file of at most StatementFileLimit bytes in UTF-8, ISO-8859-1 or
// windows-1250 (as declared) into its root element; a DTD, an entity reference, bad XML or
// another encoding raise "Soubor … nelze načíst: …".
TXmlNode ReadXmlFile(const QString& path);
// The same for the bytes of a file (path names it in a refusal).
TXmlNode ReadXmlBytes(const QString& path, const QByteArray& bytes);

// Code page 852 and windows-1250 to Unicode, every byte (bytes below 80h as ASCII).
QString DecodeCp852(const QByteArray& bytes);
QString DecodeWindows1250(const QByteArray& bytes);
// Unicode to windows-1250 (a character it lacks becomes "?"); for files the tests write.
QByteArray EncodeWindows1250(const QString& text);
QByteArray EncodeCp852(const QString& text);
