#pragma once
// Objects with a text key each, in insertion order; keys compare without letter case.
#include "platform/Exception.h"
#include <QList>
#include <QStringList>

template <class T> class THashList {
public:
    void Add(T* object, const QString& key)
    {
        Keys.append(key);
        Objects.append(object);
    }
    T* Find(const QString& key) const
    {
        const int i = IndexOf(key);
        return i < 0 ? nullptr : Objects[i];
    }
    int Count() const { return int(Objects.size()); }
    T* Items(int index) const { return Objects[index]; }
    // Removes the entry of the key (the object is not freed).
    void Remove(const QString& key)
    {
        const int i = IndexOf(key);
        if (i < 0)
            throw Exception(QStringLiteral("Record with then key %1 Not Found.").arg(key));
        Keys.removeAt(i);
        Objects.removeAt(i);
    }
    void Delete(T* object)
    {
        const int i = int(Objects.indexOf(object));
        if (i >= 0) {
            Keys.removeAt(i);
            Objects.removeAt(i);
        }
    }

private:
    int IndexOf(const QString& key) const
    {
        for (int i = 0; i < Keys.size(); ++i)
            if (Keys[i].compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QStringList Keys;
    QList<T*> Objects;
};
