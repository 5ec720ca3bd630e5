/*
 * Builds a captioned, read-only grid with three buttons beneath it and adds the block to the
 * caller's layout. The grid is returned and the buttons come back through b, unconnected, so the
 * caller wires them.
 */
#include "flights/common/DetailGrid.h"
#include "platform/ui/DBGrid.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDBGrid* DetailGridBlock(QWidget* parent, QLayout* into, const QString& caption, TDataSource* src, QPushButton* (&b)[3],
                         const char* const (&texts)[3])
{
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(caption, parent));
    auto* g = new TDBGrid(parent);
    g->SetDataSource(src);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    box->addWidget(g, 1);
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        b[i] = new QPushButton(QString::fromUtf8(texts[i]), parent);
        // Inside a dialog, push buttons are auto-default, so Enter could otherwise press one.
        b[i]->setAutoDefault(false);
        row->addWidget(b[i]);
    }
    row->addStretch(1);
    box->addLayout(row);
    // rowCount() is the first row after the existing ones.
    if (auto* grid = qobject_cast<QGridLayout*>(into)) grid->addLayout(box, grid->rowCount(), 0, 1, 2);
    else static_cast<QBoxLayout*>(into)->addLayout(box, 1);
    return g;
}
