#pragma once
// A minutes field shown and typed as "h:mm" (up to five digits of hours); empty clears it.
#include "core/PomProc.h"
#include "platform/data/Fields.h"

inline void SetMinutesText(TField& field)
{
    field.OnGetText = [](TField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : MinutesToTimeText(int(f.AsLargeInt()));
    };
    field.OnSetText = [](TField& f, const QString& text) {
        const QString t = text.simplified().remove(u' ');
        if (t.isEmpty() || t == QLatin1String(":")) f.Clear();
        else f.SetAsInteger(TimeTextToMinutes(t));
    };
    field.EditMask = QStringLiteral("!99999:99;1;_");
}
