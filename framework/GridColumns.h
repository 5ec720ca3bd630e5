#pragma once
// The grids of record dialogs: a text column takes what the other columns leave, so the
// amounts beside it stay in view whatever the dialog's width.
class QString;
class TDBGrid;

// The column of `field` stretches (also after the grid's data are read again); columns not
// named keep their widths.
void StretchColumn(TDBGrid& grid, const QString& field);
