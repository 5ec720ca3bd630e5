#pragma once
// The import of an interchange file into this club's motor and glider books: a flight is
// known by its sender and the sender's number (VytvorenoVOrg, ExtCisDokl) and updated,
// else inserted with a new number of the book; the book follows the aircraft. A flight that
// cannot be written is rejected on its own (OnReject) and the rest is imported.
#include "flights/interchange/u_InterchangeBookDataXML.h"
#include "framework/Read_DM.h"

struct TXmlNode;
class TDM_NabLtd;

class TCustomImportBookXML : public TCustomBookManager {
public:
    TCustomImportBookXML(bool glider, engine::Engine* engine);
    // "Motorová" or "Plachtařská".
    QString BookName() const;
    bool LocateFlight(const QString& sender, const QString& number);
    void InsertFlight(const QString& sender, const QString& number, const TXmlNode& flight);
    void UpdateFlight(const QString& sender, const QString& number, const TXmlNode& flight);

protected:
    void OpenBook() override;

private:
    void ApplyValues(const QString& sender, const TXmlNode& flight, bool insert);
    void WriteValue(const TRelevantField& entry, const QString& text, bool update);
    QString Found; // the book's own number of the located flight
    QString KnownSender;
    QHash<QString, QString> Known; // the sender's numbers -> the book's numbers
    QHash<QString, std::pair<QVariant, QString>> Snapshot; // checked fields before an update: value, edit text
};

// key: the sender's number or "Řádek č.N"; reason: why the flight was refused.
using TRejectEvent = std::function<void(const QString& key, const QString& reason)>;

class TDM_ImportBookDispatchXML {
public:
    explicit TDM_ImportBookDispatchXML(engine::Engine* engine = nullptr);
    ~TDM_ImportBookDispatchXML();
    TProgressEvent OnProgress;
    TRejectEvent OnReject;
    // The sender, known before the first flight: its account and name.
    std::function<void(const QString& account, const QString& name)> OnSender;
    void Prepare();
    // A file the parser cannot read or an unknown sender raise before anything is written.
    void ImportFile(const QString& fileName, int& flights, int& rejected);

private:
    TCustomImportBookXML* ImporterOf(const QString& registration);
    engine::Engine* Engine;
    std::unique_ptr<TCustomImportBookXML> Motor, Glider;
    std::unique_ptr<TDM_NabLtd> Aircraft;
    QHash<QString, TCustomImportBookXML*> Cache;
};
