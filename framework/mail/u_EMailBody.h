#pragma once
// Letters of a mailing: body, subject and attachments of the current row of a data set.
#include <QObject>
#include <QStringList>

class TDataSet;
class TField;

class TEMailBody : public QObject {
    Q_OBJECT
public:
    // The prefix is the organisation of the machine settings followed by ": ".
    explicit TEMailBody(QObject* owner = nullptr);
    TEMailBody(QObject* owner, const QString& organization);

    virtual QString GetBody() { return {}; }
    virtual QString GetSubject() { return {}; }
    virtual QStringList GetAttachments() { return {}; }
    virtual void SetDataSet(TDataSet* dataSet) { DataSet = dataSet; }
    // After each message is sent.
    virtual void Done() {}

    QString Prefix() const { return PrefixText; }

protected:
    TDataSet* DataSet = nullptr;
    QString PrefixText;
};

// "Stav konta": the account number and its current state.
class TEMailAccountInfo : public TEMailBody {
    Q_OBJECT
public:
    using TEMailBody::TEMailBody;
    QString GetBody() override;
    QString GetSubject() override;
    void SetDataSet(TDataSet* dataSet) override;

private:
    TField* Indx = nullptr;
    TField* StavAkt = nullptr;
};
