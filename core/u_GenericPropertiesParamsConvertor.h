#pragma once
// Fills a saved-state tree from a window (size, position, column widths and order of its
// data grids) and applies a tree back to a window.
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QObject;
class QPlainTextEdit;
class TInstanceParams;

// A data grid as the saved state sees it: columns by position.
class IStateGrid {
public:
    virtual ~IStateGrid() = default;
    virtual int ColumnCount() const = 0;
    virtual QString ColumnFieldName(int position) const = 0;
    virtual int ColumnWidth(int position) const = 0;
    virtual void SetColumnWidth(int position, int width) = 0;
    virtual void MoveColumn(int from, int to) = 0;
};

// Lets grids that do not implement IStateGrid themselves be seen as one (nullptr: not a grid).
using TStateGridAdapter = std::function<std::unique_ptr<IStateGrid>(QObject*)>;
void SetStateGridAdapter(TStateGridAdapter adapter);

// Node name of a grid column: the field name without blanks and Czech diacritics.
QString ColumnNodeName(const QString& fieldName);

class TCustomPropertiesParamsConvertor {
public:
    TCustomPropertiesParamsConvertor(TInstanceParams* node, QObject* component)
        : Node(node), Component(component) {}
    virtual ~TCustomPropertiesParamsConvertor() = default;

    virtual void RestoreProperties() = 0;
    virtual void SaveProperties() = 0;

protected:
    TInstanceParams* Node;
    QObject* Component;
};

class TGenericPropertiesParamsConvertor : public TCustomPropertiesParamsConvertor {
public:
    using TCustomPropertiesParamsConvertor::TCustomPropertiesParamsConvertor;
    void RestoreProperties() override;
    void SaveProperties() override;
};

// Values of single controls; the parameter is named after the control unless a name is given.
void StoreEditDate(TInstanceParams& node, const QDateEdit* edit, const QString& name = QString());
void RestoreEditDate(const TInstanceParams& node, QDateEdit* edit, const QString& name = QString());
void StoreCheckBox(TInstanceParams& node, const QCheckBox* box, const QString& name = QString());
void RestoreCheckBox(const TInstanceParams& node, QCheckBox* box, const QString& name = QString());
void StoreMemo(TInstanceParams& node, const QPlainTextEdit* memo, const QString& name = QString());
void RestoreMemo(const TInstanceParams& node, QPlainTextEdit* memo, const QString& name = QString());
