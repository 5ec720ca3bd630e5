/*
 * Gives the column of a named field, matched without regard to case, the grid's spare width.
 */
#include "framework/GridColumns.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include <QHeaderView>

void StretchColumn(TDBGrid& grid, const QString& field)
{
    const auto apply = [g = &grid, field] {
        QHeaderView* h = g->horizontalHeader();
        h->setStretchLastSection(false);
        for (int c = 0; c < g->Model()->columnCount(); ++c)
            if (const TField* f = g->Model()->ColumnField(c); f && f->FieldName().compare(field, Qt::CaseInsensitive) == 0)
                h->setSectionResizeMode(c, QHeaderView::Stretch);
    };
    apply();
    // With the grid as context the connection ends with it, so the captured pointer is not used
    // later.
    QObject::connect(grid.Model(), &QAbstractItemModel::modelReset, &grid, apply);
}
