#include "maintenance/LoggerView_f.h"
#include "framework/drdbgrid.h"
#include "maintenance/Logger_DM.h"
#include <QGuiApplication>
#include <QHeaderView>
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
    dgrLog->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(dgrLog);
    resize(820, 460);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}
