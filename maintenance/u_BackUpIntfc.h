#pragma once
// The small interfaces through which windows drive backup-like operations and through which
// an export pulls data sets out of agenda modules.
#include <QDateTime>
#include <QString>
#include <functional>

class QObject;
class TDataSet;
class TDateTimeRange;

// Progress: kind 0 start (value = total), 1 step (value = position), 2 end.
using TBackUpProgress = std::function<void(QObject* sender, int kind, int value, const QString& text)>;

class IProgressProvider {
public:
    virtual ~IProgressProvider() = default;
    virtual void SetOnProgress(const TBackUpProgress& handler) = 0;
    virtual TBackUpProgress GetOnProgress() const = 0;
};

class IBackUp : public virtual IProgressProvider {
public:
    virtual QString GetFileName() const = 0;
    virtual void SetFileName(const QString& fileName) = 0;
    virtual QString GetLastArchiveFile() const = 0;
    // Sets the settings key and reads the settings.
    virtual void SetRegistryKey(const QString& key) = 0;
    virtual void SetRootDir(const QString& dir) = 0;
    // Invalid when there was none yet.
    virtual QDateTime GetLastArchiveDate() const = 0;
    virtual void Execute() = 0;
};

class IBackUpAndRestore : public virtual IBackUp {
public:
    virtual void Restore() = 0;
};

// A data set handed over by a source, with its target table name.
using TDatasetEvent = std::function<void(QObject* sender, TDataSet* dataSet, const QString& tableName)>;

class IExtractProvider : public virtual IProgressProvider {
public:
    virtual void SetDateRange(const TDateTimeRange& range) = 0;
    virtual void SetCumulative(bool cumulative) = 0;
    virtual void SetOnDataset(const TDatasetEvent& handler) = 0;
    virtual TDatasetEvent GetOnDataset() const = 0;
    virtual void Extract() = 0;
};
