/*
 * Builds the subject and text of an account-state letter from the current row of a data set, with
 * the organisation in front of the text. The field pointers are looked up when the data set is
 * assigned, so SetDataSet must come before GetBody.
 */
#include "framework/mail/u_EMailBody.h"
#include "core/Settings.h"
#include "platform/data/DataSet.h"

namespace {
QString Organization()
{
    try {
        return TMainSettings().GetOrganization();
    } catch (const std::exception&) {
        // With an empty name the constructor leaves out the prefix, separator included, so
        // unreadable settings don't stop the letter.
        return {};
    }
}
} // namespace

TEMailBody::TEMailBody(QObject* owner) : TEMailBody(owner, Organization()) {}

TEMailBody::TEMailBody(QObject* owner, const QString& organization) : QObject(owner)
{
    if (!organization.isEmpty()) PrefixText = organization + QStringLiteral(": ");
}

QString TEMailAccountInfo::GetSubject() { return QStringLiteral("Stav konta"); }

QString TEMailAccountInfo::GetBody()
{
    return PrefixText + QStringLiteral("Stav vašeho konta č. ") + Indx->AsString() + QStringLiteral(" je ") +
           StavAkt->AsString() + QStringLiteral(" Kč.");
}

void TEMailAccountInfo::SetDataSet(TDataSet* dataSet)
{
    TEMailBody::SetDataSet(dataSet);
    Indx = &dataSet->FieldByName(QStringLiteral("Indx"));
    StavAkt = &dataSet->FieldByName(QStringLiteral("Stav_akt"));
}
