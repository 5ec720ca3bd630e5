#pragma once
// A detail grid of a code-list dialog: caption, read-only grid, three buttons below.
class QLayout;
class QPushButton;
class QString;
class QWidget;
class TDataSource;
class TDBGrid;

// Adds the block to into (a grid layout: a new row over both columns; a box layout: stretched);
// texts name the insert, edit and delete buttons, which land in b.
TDBGrid* DetailGridBlock(QWidget* parent, QLayout* into, const QString& caption, TDataSource* src, QPushButton* (&b)[3],
                         const char* const (&texts)[3]);
