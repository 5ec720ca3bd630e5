/*
 * Builds the whole window in its constructor around the data source of a log module that the
 * caller owns. It neither opens nor closes the module, so the caller loads the entries, and the
 * module has to outlive the window.
 */
#include "maintenance/LoggerView_f.h"
#include "framework/drdbgrid.h"
#include "maintenance/Logger_DM.h"
#include "platform/data/MemoryDataSet.h"
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TLoggerView::TLoggerView(TDM_Logger& module, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoggerView"));
    setWindowTitle(QStringLiteral("Log"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    dgrLog = new TDrawDBGrid(this);
    dgrLog->setObjectName(QStringLiteral("dgrLog"));
    dgrLog->SetDataSource(module.DS_Logger);
    lay->addWidget(dgrLog);
    auto* close = new QPushButton(QStringLiteral("&Zavřít"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(close, 0, Qt::AlignRight);
    resize(900, 460);
    // The text takes the room the other columns leave.
    const int text = module.T_Logger->FieldByName(QStringLiteral("Text")).Index();
    // The field's index serves as the column number: Text is the third field of the module, so 2.
    // This holds while the grid shows the fields in the data set's order.
    dgrLog->horizontalHeader()->setSectionResizeMode(text, QHeaderView::Stretch);
    // Follows the resize, because rect() must already have the final size. Without a primary
    // screen the position is left to the system.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}
