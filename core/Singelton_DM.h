#pragma once
#include <QObject>
#include <functional>

// A data module shared through the registry below: one live instance per class name.
class TDM_Singelton : public QObject {
    Q_OBJECT
public:
    explicit TDM_Singelton(QObject* owner) : QObject(owner) {}
    int RefCount = 0;
    bool ForcedFree = false;
};

using TSingeltonFactory = std::function<TDM_Singelton*(QObject* owner)>;

// The registered instance of the class (count + 1), or a new one owned by the application.
TDM_Singelton* AcquireSingelton(const QMetaObject& cls, const TSingeltonFactory& create);
template <class T> T* AcquireSingelton()
{
    return static_cast<T*>(AcquireSingelton(T::staticMetaObject,
                                            [](QObject* owner) { return new T(owner); }));
}
// Count - 1; the last release (or a forced free) removes and frees the instance.
void ReleaseSingelton(TDM_Singelton* module);
// Instances registered now.
int SingeltonCount();
// Program end: frees what is still registered and raises when anything was.
void FreeSingeltons();
